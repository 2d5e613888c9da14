/*
 * Checks how scene and template files in JSON become GameObjects with filled-in components, and
 * how faulty files are refused. The components here are registered by name so that a "type" in the
 * JSON can find them; they cover plain fields, records that list their fields once, and objects
 * with many keys. The tests write files into the scratch asset folder, load them, and inspect the
 * objects or the log. Debug::clear must run before a load whose lines are counted. A refused scene
 * returns false, logs one line naming the file and the place, and leaves the scene loaded before
 * it standing.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/Scene.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// The fixed underlying type lets a Mood hold numbers that have no member, which Wheel relies on
// when it keeps a 7.
enum class Mood : int32_t { Calm = 0, Angry = 1 };
}  // namespace
// Stands outside the unnamed namespace because a specialization has to be declared in a namespace
// that encloses its template. It must also come before the first use of the traits for Mood.
template <>
struct EnumTraits<Mood> {
    // The names are matched without regard to case: the scene below writes "angry" and gets
    // Mood::Angry.
    static constexpr std::array<EnumEntry<Mood>, 2> entries{{{Mood::Calm, "Calm"}, {Mood::Angry, "Angry"}}};
};

namespace {
// Read once for each element of an "entries" array. A bad key is reported with the element's
// index, as in entries[1].lable.
struct Entry {
    std::string label;
    int count = 0;
    void readFields(FieldReader& r) {
        r.read("label", label);
        r.read("count", count);
    }
};

// readFields is the list of what is allowed as well as what is filled: a key in the JSON that is
// not read here, such as "sped", fails the load as an unknown field. A key that is left out keeps
// the default given below.
class Fields : public Component {
public:
    int speed = 0;
    float ratio = 0;
    Mood mood = Mood::Calm;
    Color tint;
    std::vector<Entry> entries;
    // Written as {"ref":"B/Inner"}, names joined by slashes. The target may come later in the
    // file, so it can be looked up only once the objects exist.
    Handle<GameObject> target;
    // Takes the same written form, but ends at the Fields component of the named object and not at
    // the object itself.
    Handle<Fields> peer;
    // Checked while loading: a path with no resource behind it fails the scene. "UI/coin" will do
    // for coin.png, without the extension.
    ResourcePath icon;
    void readFields(FieldReader& r) override {
        r.read("speed", speed);
        r.read("ratio", ratio);
        r.read("mood", mood);
        r.read("tint", tint);
        r.read("entries", entries);
        r.read("target", target);
        r.read("peer", peer);
        r.read("icon", icon);
    }
};
VANTORIA_REGISTER_COMPONENT(Fields);

// A record listing its fields once; the scene reader walks the list with the scene's kinds.
struct Wheel {
    int spokes = 0;
    Vector3 offset;
    Color tint = Color::white();
    ResourcePath icon;
    Handle<GameObject> hub;
    Mood mood = Mood::Calm;

    // Self is a template parameter so that one list can serve const and non-const records alike,
    // and the visitor v decides what happens to each field. A new field has to be added here to be
    // accepted in a file.
    template <class Self, class V>
    static void fields(Self& s, V& v) {
        // Leaving this key out is an error, while the other five keep their defaults when absent.
        v("spokes", required(s.spokes));
        v("offset", s.offset);
        v("tint", s.tint);
        v("icon", s.icon);
        v("hub", s.hub);
        // OpenEnum lets through a number that has no member, so 7 is kept as 7, where the mood of
        // Fields would refuse it. A name that is no member, such as "Sad", fails in both.
        v("mood", as<OpenEnum>(s.mood));
    }
    // Looks at the values after reading and catches what their kind cannot show: a spokes of 0 is
    // present and an integer, yet refused. The name given to fail becomes the end of the reported
    // place, wheel.spokes.
    void fieldsRead(FieldCheck& check) const {
        if (spokes < 1) check.fail("spokes", "expected at least one spoke");
    }
};

// Holds the same record once alone and once in a list, so both ways into Wheel::fields are used.
// The required spokes counts only for a wheel that is written: the RecordRequiredMissing case has
// no "wheel" at all and is blamed only for spares[0].
class Rig : public Component {
public:
    Wheel wheel;
    std::vector<Wheel> spares;
    void readFields(FieldReader& r) override {
        r.read("wheel", wheel);
        r.read("spares", spares);
    }
};
VANTORIA_REGISTER_COMPONENT(Rig);

// A component with more fields than most, to read objects of every size.
class Wide : public Component {
public:
    std::array<int, 24> values{};
    void readFields(FieldReader& r) override {
        // Built on the first call and kept until the program ends, so the c_str pointers handed to
        // read below stay valid after this call returns.
        static const std::array<std::string, 24> keys = [] {
            std::array<std::string, 24> k;
            for (size_t i = 0; i < k.size(); ++i) k[i] = "value" + std::to_string(i);
            return k;
        }();
        for (size_t i = 0; i < keys.size(); ++i) r.read(keys[i].c_str(), values[i]);
    }
};
VANTORIA_REGISTER_COMPONENT(Wide);

class SceneLoadTest : public testsupport::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        useScratchAssets();
        // Gives the icon fields a resource that exists; the failing cases name UI/none, which is
        // not written.
        writeAsset("UI/coin.png", "x");
    }
};

TEST_F(SceneLoadTest, FieldsReferencesAndTemplates) {
    // References inside a template start from the template's own root name, here "Bike/Wheel".
    writeAsset("Cars/Bike.json", R"({"template":{"name":"Bike","children":[{"name":"Wheel"}],
        "components":[{"type":"Fields","speed":7,"target":{"ref":"Bike/Wheel"}}]}})");
    // A refers to B and B/Inner, which come later in the file, and Inner is inactive; neither may
    // keep a reference from being found. Garage gives its instance of Cars/Bike another name, yet
    // the template's "Bike/Wheel" must still lead to the Wheel inside Garage.
    writeAsset("scenes/s.json", R"({"objects":[
      {"name":"A","position":[1,2,3],"tag":"Player","components":[{"type":"Fields","speed":5,"ratio":0.5,
        "mood":"angry","tint":"#FF000080","entries":[{"label":"x","count":2}],
        "target":{"ref":"B/Inner"},"peer":{"ref":"B"},"icon":"UI/coin"}]},
      {"name":"B","components":[{"type":"Fields"}],"children":[{"name":"Inner","active":false}]},
      {"name":"Garage","template":"Cars/Bike","position":[0,0,9]}]})");
    ASSERT_TRUE(SceneManager::loadSceneNow("s")) << Debug::lines().back().text;
    auto* a = GameObject::Find("A")->GetComponent<Fields>();
    EXPECT_EQ(a->speed, 5);
    EXPECT_FLOAT_EQ(a->ratio, 0.5f);
    EXPECT_EQ(a->mood, Mood::Angry);
    // The alpha 80 is hexadecimal for 128, and 128 / 255 is about 0.502, hence the tolerance.
    EXPECT_NEAR(a->tint.a, 0.5f, 0.01f);
    ASSERT_EQ(a->entries.size(), 1u);
    EXPECT_EQ(a->entries[0].count, 2);
    EXPECT_EQ(a->target->name, "Inner");
    EXPECT_EQ(a->peer->gameObject()->name, "B");
    EXPECT_EQ(a->icon.path, "UI/coin");
    EXPECT_EQ(a->gameObject()->transform().localPosition(), Vector3(1, 2, 3));
    auto* garage = GameObject::Find("Garage");
    ASSERT_NE(garage, nullptr);
    auto* bike = garage->GetComponent<Fields>();
    EXPECT_EQ(bike->speed, 7);
    EXPECT_EQ(bike->target.get(), garage->transform().Find("Wheel")->gameObject());

    // Copies are deep: their references point into the copy.
    auto* copy = Instantiate("Cars/Bike");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<Fields>()->target.get(), copy->transform().Find("Wheel")->gameObject());
    // Here the source is the live Garage and not a file; the copy has to find its own Wheel, not
    // the one in Garage.
    auto* copy2 = Instantiate(garage);
    ASSERT_NE(copy2, nullptr);
    EXPECT_EQ(copy2->GetComponent<Fields>()->target.get(), copy2->transform().Find("Wheel")->gameObject());
}

TEST_F(SceneLoadTest, RecordFieldsTakeTheScenesKinds) {
    // The three tints use the three ways to write a colour: an array, an object with named
    // channels and a hex string. The array and the hex string leave out alpha, which then becomes
    // 1. An object must name its channels: the RecordColourChannelMissing case leaves out b and
    // fails.
    writeAsset("scenes/r.json", R"({"objects":[
      {"name":"A","components":[{"type":"Rig",
        "wheel":{"spokes":5,"offset":[1,2,3],"tint":[1,0,0],"icon":"UI/coin","hub":{"ref":"B"},"mood":7},
        "spares":[{"spokes":1,"tint":{"r":0,"g":1,"b":0,"a":0.5}},{"spokes":2,"tint":"#0000FF","hub":{"ref":"B"}}]}]},
      {"name":"B"}]})");
    ASSERT_TRUE(SceneManager::loadSceneNow("r")) << Debug::lines().back().text;
    const auto* rig = GameObject::Find("A")->GetComponent<Rig>();
    EXPECT_EQ(rig->wheel.spokes, 5);
    EXPECT_EQ(rig->wheel.offset, Vector3(1, 2, 3));
    EXPECT_EQ(rig->wheel.tint, Color(1, 0, 0, 1));
    EXPECT_EQ(rig->wheel.icon.path, "UI/coin");
    EXPECT_EQ(rig->wheel.hub.get(), GameObject::Find("B"));
    // Compared as a number because no Mood member has the value 7.
    EXPECT_EQ(static_cast<int32_t>(rig->wheel.mood), 7);
    ASSERT_EQ(rig->spares.size(), 2u);
    EXPECT_EQ(rig->spares[0].tint, Color(0, 1, 0, 0.5f));
    // A reference that is left out stays null and is no error, unlike one that names a missing
    // object.
    EXPECT_EQ(rig->spares[0].hub.get(), nullptr);
    EXPECT_EQ(rig->spares[1].tint, Color(0, 0, 1, 1));
    EXPECT_EQ(rig->spares[1].hub.get(), GameObject::Find("B"));
}

struct BadCase {
    const char* name;
    const char* json;
    const char* expect;  // fragment of the one error line
};
// GoogleTest finds this function through the namespace of BadCase and prints the case's name
// instead of the raw bytes of the struct, so the two must stay in the same namespace.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// Adds only the parameter interface, because TestWithParam would bring in a second testing::Test
// base beside the one from SceneLoadTest.
class SceneLoadErrors : public SceneLoadTest, public ::testing::WithParamInterface<BadCase> {};

// The place in the message is the path down to the fault. objects[0](X) gives the index and the
// object's name, components[0](Fields) the index and the type, and the field's name comes last. An
// object without a name shows its index alone, as in objects[0].children[0](C).
TEST_P(SceneLoadErrors, FailWithOneLineNamingFileAndPlace) {
    writeAsset("scenes/ok.json", R"({"objects":[{"name":"Keep"}]})");
    ASSERT_TRUE(SceneManager::loadSceneNow("ok"));
    writeAsset("scenes/bad.json", GetParam().json);
    // Clears whatever the good load may have logged, so the count of one below belongs to the bad
    // file alone.
    Debug::clear();
    EXPECT_FALSE(SceneManager::loadSceneNow("bad"));
    ASSERT_EQ(Debug::lines().size(), 1u);
    const std::string& line = Debug::lines()[0].text;
    EXPECT_NE(line.find("bad.json"), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().expect), std::string::npos) << line;
    // The scene that was loaded stays.
    EXPECT_NE(GameObject::Find("Keep"), nullptr);
    EXPECT_EQ(SceneManager::activeSceneName(), "ok");
}

// The number cases each sit past a limit. 2.5e308 is beyond the largest double, about 1.8e308, so
// the parser itself refuses it, while 1e300 fits a double but not a float. 18446744073709551615 is
// 2^64 - 1, too large for an int. 4294967296 is 2^32, which cut down to 32 bits would be 0 and
// pass for Calm, so it has to be checked before it is narrowed. The name of each case becomes part
// of the test's name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoadErrors,
    ::testing::Values(
        BadCase{"NotJson", R"({"objects":[ {"name": )", "not valid JSON"},
        BadCase{"NumberBeyondDouble", R"({"objects":[{"name":"X","position":{"x":2.5e308}}]})",
                "not valid JSON, a number is beyond range"},
        BadCase{"UnknownType", R"({"objects":[{"name":"X","components":[{"type":"Nope"}]}]})",
                "objects[0](X).components[0]: unknown component type 'Nope'"},
        BadCase{"UnknownField", R"({"objects":[{"name":"X","components":[{"type":"Fields","sped":1}]}]})",
                "objects[0](X).components[0](Fields).sped: unknown field"},
        BadCase{"WrongKind", R"({"objects":[{"name":"X","components":[{"type":"Fields","speed":"fast"}]}]})",
                "speed: expected an integer"},
        BadCase{"BadEnum", R"({"objects":[{"name":"X","components":[{"type":"Fields","mood":"Sad"}]}]})",
                "unknown member 'Sad'"},
        BadCase{"NestedUnknown",
                R"({"objects":[{"name":"X","components":[{"type":"Fields","entries":[{},{"lable":"y"}]}]}]})",
                "entries[1].lable: unknown field"},
        BadCase{"DanglingRef",
                R"({"objects":[{"name":"X","components":[{"type":"Fields","target":{"ref":"X/Gone"}}]}]})",
                "dangling reference 'X/Gone'"},
        BadCase{"MissingResource",
                R"({"objects":[{"name":"X","components":[{"type":"Fields","icon":"UI/none"}]}]})",
                "resource 'UI/none' does not exist"},
        BadCase{"MissingTemplate", R"({"objects":[{"name":"X","template":"Cars/None"}]})", "Cars/None"},
        BadCase{"UnknownNodeKey", R"({"objects":[{"name":"X","colour":1}]})", "objects[0](X).colour: unknown field"},
        BadCase{"HugeInteger",
                R"({"objects":[{"name":"X","components":[{"type":"Fields","speed":18446744073709551615}]}]})",
                "speed: integer out of range"},
        BadCase{"FloatOutOfRange", R"({"objects":[{"name":"X","components":[{"type":"Fields","ratio":1e300}]}]})",
                "ratio: number out of range"},
        BadCase{"EnumNumberBeyondInt",
                R"({"objects":[{"name":"X","components":[{"type":"Fields","mood":4294967296}]}]})",
                "mood: no member with value 4294967296"},
        BadCase{"RecordUnknownKey",
                R"({"objects":[{"name":"X","components":[{"type":"Rig","wheel":{"spokes":3,"rim":1}}]}]})",
                "objects[0](X).components[0](Rig).wheel.rim: unknown field"},
        BadCase{"RecordRequiredMissing", R"({"objects":[{"name":"X","components":[{"type":"Rig","spares":[{}]}]}]})",
                "spares[0].spokes: required field is missing"},
        BadCase{"RecordCheck", R"({"objects":[{"name":"X","components":[{"type":"Rig","wheel":{"spokes":0}}]}]})",
                "wheel.spokes: expected at least one spoke"},
        BadCase{"RecordMissingResource",
                R"({"objects":[{"name":"X","components":[{"type":"Rig","wheel":{"spokes":1,"icon":"UI/none"}}]}]})",
                "wheel.icon: resource 'UI/none' does not exist"},
        BadCase{"RecordDanglingRef",
                R"({"objects":[{"name":"X","components":[{"type":"Rig","wheel":{"spokes":1,"hub":{"ref":"X/Gone"}}}]}]})",
                "wheel.hub: dangling reference 'X/Gone'"},
        BadCase{"RecordColourChannelMissing",
                R"({"objects":[{"name":"X","components":[{"type":"Rig","wheel":{"spokes":1,"tint":{"r":1,"g":1}}}]}]})",
                "wheel.tint.b: required field is missing"},
        BadCase{"RecordCodec",
                R"({"objects":[{"name":"X","components":[{"type":"Rig","wheel":{"spokes":1,"mood":"Sad"}}]}]})",
                "wheel.mood: no such member: \"Sad\""},
        BadCase{"RecordNotAnObject", R"({"objects":[{"name":"X","components":[{"type":"Rig","wheel":3}]}]})",
                "wheel: expected an object"},
        BadCase{"DeepChildUnknownField",
                R"({"objects":[{"name":"X"},{"name":"Y","children":[{"name":"A"},{"children":[{"name":"Leaf",
                    "components":[{"type":"Fields"},{"type":"Fields","sped":1}]}]}]}]})",
                "objects[1](Y).children[1].children[0](Leaf).components[1](Fields).sped: unknown field"},
        BadCase{"ChildNotAnObject", R"({"objects":[{"name":"X","children":[{"name":"A"},3]}]})",
                "objects[0](X).children[1]: expected an object"},
        BadCase{"ComponentWithoutType", R"({"objects":[{"name":"X","components":[{"type":"Fields"},{"speed":1}]}]})",
                "objects[0](X).components[1]: expected an object with a \"type\""},
        BadCase{"ChildTemplateNotAPath", R"({"objects":[{"children":[{"name":"C","template":5}]}]})",
                "objects[0].children[0](C).template: expected a template path"}),
    [](const auto& info) { return std::string(info.param.name); });

// Objects of few keys and of many are read, and held to their fields, alike.
TEST_F(SceneLoadTest, ObjectsOfAnySizeAreReadAndCheckedAlike) {
    // These count the value fields only; "type" and "enabled" add two keys, so the objects have
    // from 2 to 26. With 24 the JSON fills the whole array.
    for (int given : {0, 1, 13, 14, 15, 16, 22, 24}) {
        std::string fields;
        // Each piece begins with a comma because it follows another key; with none given the
        // string is empty and the JSON stays valid.
        for (int i = 0; i < given; ++i) fields += ",\"value" + std::to_string(i) + "\":" + std::to_string(100 + i);
        const std::string wide = R"({"type":"Wide","enabled":true)" + fields + "}";
        writeAsset("scenes/w.json", R"({"objects":[{"name":"W","components":[)" + wide + "]}]}");
        Debug::clear();
        ASSERT_TRUE(SceneManager::loadSceneNow("w")) << given << ": " << Debug::lines().back().text;
        const auto* w = GameObject::Find("W")->GetComponent<Wide>();
        // The values start at 100 so that a filled field cannot be taken for a default: with 13
        // given, value12 is 112 and value13 is still 0.
        for (int i = 0; i < 24; ++i) EXPECT_EQ(w->values[i], i < given ? 100 + i : 0) << given << " keys, value" << i;

        // A misspelt key among them is named, whatever the object's size.
        const std::string bad = R"({"type":"Wide")" + fields + R"(,"valeu3":1})";
        writeAsset("scenes/wb.json", R"({"objects":[{"name":"W","components":[)" + bad + "]}]}");
        Debug::clear();
        EXPECT_FALSE(SceneManager::loadSceneNow("wb"));
        ASSERT_EQ(Debug::lines().size(), 1u);
        EXPECT_NE(Debug::lines()[0].text.find("objects[0](W).components[0](Wide).valeu3: unknown field"),
                  std::string::npos)
            << given << ": " << Debug::lines()[0].text;
    }
}

// A file's document is let go of whole however deep it nests (the sanitizer build finds any leak).
TEST_F(SceneLoadTest, DeeplyNestedDocumentsAreDroppedWhole) {
    for (int levels : {100, 500, 3000}) {
        // Three levels would give [[[1]]].
        const std::string deep = std::string(levels, '[') + "1" + std::string(levels, ']');
        writeAsset("scenes/deep.json",
                   R"({"objects":[{"name":"X","children":[{"name":"Y"}],"components":[{"type":"Fields","speed":)" + deep +
                       "}]}]}");
        Debug::clear();
        EXPECT_FALSE(SceneManager::loadSceneNow("deep"));
        ASSERT_EQ(Debug::lines().size(), 1u);
        // The complaint is about the field and not about the JSON, so even 3000 levels were parsed
        // in full before the reader turned the value down.
        EXPECT_NE(Debug::lines()[0].text.find("objects[0](X).components[0](Fields).speed: expected an integer"),
                  std::string::npos)
            << levels << ": " << Debug::lines()[0].text;
    }
}

// Each object remembers where in its file it was built from, for copies of it and their errors.
TEST_F(SceneLoadTest, ObjectsKnowTheirPlaceInTheirFile) {
    // The second child has no name, so its place below can show only its index.
    writeAsset("Cars/Kart.json", R"({"template":{"name":"Kart","children":[{"name":"Seat"},{}]}})");
    writeAsset("scenes/p.json", R"({"objects":[{"name":"Root","children":[{},{"name":"Kid",
        "children":[{"name":"Leaf"}]}]},{"name":"Car","template":"Cars/Kart"},{"children":[{"name":"Solo"}]}]})");
    ASSERT_TRUE(SceneManager::loadSceneNow("p")) << Debug::lines().back().text;
    // Answers "none" for a null object or one without a source, so these show up as a failed
    // comparison and not as a null access.
    const auto placeOf = [](GameObject* g) { return g && g->source ? g->source->place() : std::string("none"); };
    const auto fileOf = [](GameObject* g) { return g && g->source ? g->source->file : std::string("none"); };
    GameObject* root = GameObject::Find("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(placeOf(root), "objects[0](Root)");
    EXPECT_EQ(placeOf(root->transform().GetChild(0)->gameObject()), "objects[0](Root).children[0]");
    EXPECT_EQ(placeOf(root->transform().Find("Kid")->gameObject()), "objects[0](Root).children[1](Kid)");
    EXPECT_EQ(placeOf(root->transform().Find("Kid/Leaf")->gameObject()),
              "objects[0](Root).children[1](Kid).children[0](Leaf)");
    // The parent has no name, so its part of the place is the bare objects[2].
    EXPECT_EQ(placeOf(GameObject::Find("Solo")), "objects[2].children[0](Solo)");
    GameObject* car = GameObject::Find("Car");
    ASSERT_NE(car, nullptr);
    // The root of an instance takes the place where the scene uses the template, and the name
    // given there.
    EXPECT_EQ(placeOf(car), "objects[1](Car)");
    EXPECT_NE(fileOf(car).find("p.json"), std::string::npos);
    // The parts a template brings keep their place in the template's own file.
    GameObject* seat = car->transform().Find("Seat")->gameObject();
    EXPECT_EQ(placeOf(seat), "template(Kart).children[0](Seat)");
    EXPECT_NE(fileOf(seat).find("Kart.json"), std::string::npos);
    EXPECT_EQ(placeOf(car->transform().GetChild(1)->gameObject()), "template(Kart).children[1]");
    GameObject* kart = Instantiate("Cars/Kart");
    ASSERT_NE(kart, nullptr);
    // Built with no scene entry around it, so here the root's place lies in the template's own
    // file.
    EXPECT_EQ(placeOf(kart), "template(Kart)");
    EXPECT_EQ(placeOf(kart->transform().Find("Seat")->gameObject()), "template(Kart).children[0](Seat)");
}

// A copy of a live object whose reference no longer finds its target names the field at fault.
TEST_F(SceneLoadTest, ACopysDanglingReferenceNamesItsField) {
    writeAsset("scenes/c.json", R"({"objects":[{"name":"X","children":[{"name":"In",
        "components":[{"type":"Fields","target":{"ref":"Y"}}]}]},{"name":"Y"}]})");
    ASSERT_TRUE(SceneManager::loadSceneNow("c")) << Debug::lines().back().text;
    // The reference was found while loading. Copying looks it up again by its written name, Y,
    // which no object has any more.
    GameObject::Find("Y")->name = "Renamed";
    Debug::clear();
    // In is copied on its own, so the reference points outside the copy. The copy fails as a whole
    // and returns null instead of an object with an empty target.
    EXPECT_EQ(Instantiate(GameObject::Find("X")->transform().Find("In")->gameObject()), nullptr);
    ASSERT_EQ(Debug::lines().size(), 1u);
    const std::string& line = Debug::lines()[0].text;
    EXPECT_NE(line.find("c.json: objects[0](X).children[0](In)"), std::string::npos) << line;
    EXPECT_NE(line.find(".components[0](Fields).target: dangling reference 'Y'"), std::string::npos) << line;
}

// A scene loaded at once, mid-frame, replaces objects whose Destroy is still queued for the end of
// that frame; the queue forgets them instead of freeing them a second time.
TEST_F(SceneLoadTest, LoadingASceneAtOnceDropsTheDestroysQueuedInTheOldOne) {
    writeAsset("scenes/q.json", R"({"objects":[{"name":"Row","children":[{"name":"Cell"}]},{"name":"Other"}]})");
    ASSERT_TRUE(SceneManager::loadSceneNow("q"));
    // One queued object is a child and the other a root, so both ways of being replaced are
    // covered.
    Destroy(GameObject::Find("Row")->transform().Find("Cell")->gameObject());
    Destroy(GameObject::Find("Other"));
    // No step comes between the Destroy calls and this load, so both are still waiting when the
    // old objects go.
    ASSERT_TRUE(SceneManager::loadSceneNow("q"));
    // The end of this frame is when the queue is worked off; the new objects have the same names
    // as the queued ones and must come through it.
    Engine::step();
    EXPECT_NE(GameObject::Find("Other"), nullptr);
    EXPECT_NE(GameObject::Find("Row")->transform().Find("Cell"), nullptr);
}

// A template that does not build is reported as the template that could not be loaded, at its
// first use and again at the next, and the public load refuses it too.
TEST_F(SceneLoadTest, ABrokenNestedTemplateIsReportedWhereItIsUsedEveryTime) {
    writeAsset("Broken/One.json", R"({"template":{"name":"One","colour":1}})");
    writeAsset("scenes/uses.json", R"({"objects":[{"name":"X","template":"Broken/One"}]})");
    // The second round shows that a template which failed once is still reported with its cause,
    // and not only as failed.
    for (int i = 0; i < 2; ++i) {
        Debug::clear();
        EXPECT_FALSE(SceneManager::loadSceneNow("uses"));
        ASSERT_EQ(Debug::lines().size(), 1u);
        const std::string& line = Debug::lines()[0].text;
        // The one line carries both places: where the scene uses the template and, inside the
        // template, the key that stopped it.
        EXPECT_NE(line.find("objects[0](X).template: template 'Broken/One' could not be loaded"), std::string::npos) << line;
        EXPECT_NE(line.find("colour: unknown field"), std::string::npos) << line;
    }
    Debug::clear();
    EXPECT_EQ(Resources::loadTemplate("Broken/One"), nullptr);
    EXPECT_TRUE(Debug::contains("Template load failed"));
}

TEST_F(SceneLoadTest, MissingSceneFileFails) {
    EXPECT_FALSE(SceneManager::loadSceneNow("nowhere"));
    EXPECT_TRUE(Debug::contains("nowhere.json"));
}

TEST_F(SceneLoadTest, ValidationNeverWakesComponents) {
    // Logs from awake so that a component woken by the check would leave a trace.
    struct Loud : Component {
        void awake() override { Debug::Log("woke"); }
    };
    // Has to come before the validation, which would otherwise refuse "Loud" as an unknown
    // component type.
    ComponentRegistry::add<Loud>("Loud");
    writeAsset("scenes/v.json", R"({"objects":[{"name":"X","components":[{"type":"Loud"}]}]})");
    std::string err;
    // Takes the path of the file, where loadSceneNow takes a scene's name, and hands the reason
    // for a failure back in err.
    EXPECT_TRUE(SceneManager::validateFile(scratchAssets() + "/scenes/v.json", err)) << err;
    EXPECT_FALSE(Debug::contains("woke"));
}

}  // namespace
