// The game server for playing online at home: serves the settings sync and the online races
// on one address until it is told to stop (Ctrl-C or SIGTERM).
#include <CLI/CLI.hpp>

#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <pthread.h>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "server/GameServer.h"

namespace {
constexpr int kExitStopped = 0;
constexpr int kExitCannotRun = 1;
constexpr int kExitRefused = 2;
constexpr int kDefaultPort = 8080;

// The stop signals wait for the one thread that takes them: blocked from the very start, so one
// that comes while the server is still getting ready is kept for it, and every thread inherits
// the mask.
const sigset_t& stopSignals() {
    static const sigset_t set = [] {
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGINT);
        sigaddset(&s, SIGTERM);
        return s;
    }();
    return set;
}

CLI::Validator notEmpty() {
    return CLI::Validator([](std::string& text) -> std::string { return text.empty() ? "must not be empty" : ""; }, "");
}

struct Options {
    std::string host = GameServer::kDefaultHost;
    int port = kDefaultPort;
    std::string db = "vantoria_server.db";
    std::string settings = GameServer::defaultSettingsPath();
    std::string houseRides = GameServer::defaultHouseRidesPath();
};

int serve(const Options& options) {
    GameServer::Settings settings;
    std::string error;
    if (!GameServer::loadSettings(options.settings, settings, error)) {
        std::fprintf(stderr, "Cannot use the settings: %s\n", error.c_str());
        return kExitCannotRun;
    }
    bool served = true;
    {
        GameServer server(options.db, std::move(settings));
        if (!server.ok()) {
            std::fprintf(stderr, "Cannot use the database: %s\n", server.error().c_str());
            return kExitCannotRun;
        }
        if (!options.houseRides.empty() && !server.seedHouseRides(options.houseRides, error)) {
            std::fprintf(stderr, "Cannot use the house riders: %s\n", error.c_str());
            return kExitCannotRun;
        }
        const int port = server.bind(options.host, options.port);
        if (port < 0) {
            std::fprintf(stderr, "Cannot listen on %s port %d\n", options.host.c_str(), options.port);
            return kExitCannotRun;
        }
        std::printf("%d\n", port);
        std::fflush(stdout);

        std::thread listener([&] {
            served = server.listen();
            // Wakes the waiting thread when serving ends by itself.
            kill(getpid(), SIGTERM);
        });
        int signal = 0;
        sigwait(&stopSignals(), &signal);
        // Whether or not the listener has begun its loop: it serves no more either way.
        server.stop();
        listener.join();
    }
    // The database is closed by now.
    std::fprintf(stderr, "Stopped\n");
    return served ? kExitStopped : kExitCannotRun;
}
}  // namespace

int main(int argc, char** argv) {
    pthread_sigmask(SIG_BLOCK, &stopSignals(), nullptr);
    // No count of SQLite's memory: it would take one lock for every allocation of every thread.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    ServerStore::useSpinningLocks();
    // Every match builds answers of tens or hundreds of kilobytes. Handing that memory back to
    // the system after each call and mapping it again makes every core flush its address cache
    // for all the server's threads at once; it is kept for the next call instead.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    std::signal(SIGPIPE, SIG_IGN);
    Options options;
    CLI::App cli{"The Vantoria game server: settings sync, ride uploads and opponent search for the online races.",
                 "vantoria_server"};
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_option("--host", options.host, "Address to listen on (default 127.0.0.1, this machine only)")
        ->type_name("ADDR")
        ->check(notEmpty());
    cli.add_option("--port", options.port,
                   "Port to listen on, 0 to 65535; 0 takes any free one (default " + std::to_string(kDefaultPort) +
                       ").\nThe port taken is printed on standard output")
        ->type_name("PORT")
        ->check(CLI::Range(0, 65535).description(""));
    cli.add_option("--db", options.db, "SQLite file of players and rides, created when missing (default vantoria_server.db)")
        ->type_name("FILE")
        ->check(notEmpty());
    cli.add_option("--settings", options.settings,
                   "JSON of the synced settings, or an object template holding them\n"
                   "(default: the game's own, " + options.settings + ")")
        ->type_name("FILE")
        ->check(CLI::ExistingFile.description(""));
    cli.add_option("--house-rides", options.houseRides,
                   "JSON of the house riders who ride every room that holds no ride yet; empty for none\n"
                   "(default: the game's own, " + options.houseRides + ")")
        ->type_name("FILE");
    cli.footer("The log goes to standard error. Exit status: 0 when stopped, 1 when it could not serve, "
               "2 when the command line was refused.");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = cli.exit(e);
        return code == 0 ? kExitStopped : kExitRefused;
    }
    return serve(options);
}
