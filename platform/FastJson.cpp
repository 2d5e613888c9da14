#include "platform/FastJson.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <simdjson.h>
#include <sys/stat.h>

#include "platform/Files.h"

namespace engine {

size_t jsonFastPadding() { return simdjson::SIMDJSON_PADDING; }

namespace {

// "-0" is a signed integer to Json::parse but reads as the same 0 as "0" here, so a text that
// may hold it goes to Json::parse. Strings are not told apart: a false alarm only costs speed.
bool mayHoldMinusZero(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, '-', static_cast<size_t>(end - p))))) {
        ++p;
        if (p == end) return false;
        if (*p != '0') continue;
        const char next = p + 1 < end ? p[1] : ' ';
        if (next != '.' && next != 'e' && next != 'E') return true;
    }
    return false;
}

void convert(simdjson::dom::element e, Json& out) {
    using simdjson::dom::element_type;
    switch (e.type()) {
        case element_type::OBJECT: {
            out = Json(Json::value_t::object);
            auto& members = out.get_ref<Json::object_t&>();
            // Of two equal keys the later one's value stays, as with Json::parse: the value is
            // written over. A key after the last one so far goes straight to the end.
            for (simdjson::dom::key_value_pair field : simdjson::dom::object(e)) {
                auto at = members.end();
                if (!members.empty() && std::prev(at)->first < field.key) at = members.emplace_hint(at, field.key, nullptr);
                else at = members.try_emplace(std::string(field.key)).first;
                convert(field.value, at->second);
            }
            break;
        }
        case element_type::ARRAY: {
            simdjson::dom::array items(e);
            out = Json(Json::value_t::array);
            auto& list = out.get_ref<Json::array_t&>();
            list.reserve(items.size());
            for (simdjson::dom::element item : items) convert(item, list.emplace_back());
            break;
        }
        case element_type::STRING: out = std::string(std::string_view(e)); break;
        case element_type::INT64: {
            const int64_t n = int64_t(e);
            if (n < 0) out = n;
            else out = static_cast<uint64_t>(n);
            break;
        }
        case element_type::UINT64: out = uint64_t(e); break;
        case element_type::DOUBLE: out = double(e); break;
        case element_type::BOOL: out = bool(e); break;
        case element_type::NULL_VALUE: out = nullptr; break;
    }
}

simdjson::dom::parser& parser() {
    // Kept between texts: its buffers grow to the largest text read and are reused.
    thread_local simdjson::dom::parser p;
    return p;
}

// The fast parser's reading of the text; false where Json::parse must decide.
bool parseFastInto(std::string_view text, bool padded, simdjson::dom::element& root) {
    return !mayHoldMinusZero(text) && !parser().parse(text.data(), text.size(), !padded).get(root);
}

}  // namespace

std::optional<Json> parseJsonFast(std::string_view text, bool padded) {
    simdjson::dom::element root;
    if (!parseFastInto(text, padded, root)) return std::nullopt;
    std::optional<Json> out(std::in_place);
    convert(root, *out);
    return out;
}

Json parseJsonOrDiscarded(std::string_view text) {
    if (auto fast = parseJsonFast(text)) return std::move(*fast);
    return Json::parse(text, nullptr, false);
}

bool holdsJsonObject(std::string_view text) {
    // The same readers decide as for parseJsonOrDiscarded, in the same order.
    simdjson::dom::element root;
    if (parseFastInto(text, false, root)) return root.type() == simdjson::dom::element_type::OBJECT;
    const Json j = Json::parse(text, nullptr, false);
    return !j.is_discarded() && j.is_object();
}

std::optional<std::string> readFileForJson(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    struct stat st {};
    if (f && fstat(fileno(f.get()), &st) == 0 && S_ISREG(st.st_mode)) {
        std::string bytes;
        bytes.reserve(static_cast<size_t>(st.st_size) + jsonFastPadding());
        bytes.resize(static_cast<size_t>(st.st_size));
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f.get()));
        if (!std::ferror(f.get())) return bytes;
    }
    // Anything else is read as every other file is, and copied into a buffer with room.
    f.reset();
    auto text = readFile(path);
    if (text) text->reserve(text->size() + jsonFastPadding());
    return text;
}

}  // namespace engine
