/*
 * Turns the program's arguments into a plain options value and then, as a separate step, passes
 * the two data folders to Application. Parsing changes nothing outside the value it returns: it
 * stops at the first bad argument and describes it in the error field. Apply does not look at that
 * field, so a caller tests error and help first and calls Apply only for a run that should go
 * ahead.
 */
#include "host/CommandLine.h"

#include "host/Application.h"

#include <charconv>
#include <filesystem>
#include <system_error>

namespace Host {

// Arguments are read left to right, and a repeated option overwrites its earlier value. Options
// read before a bad argument stay set in the result, so a non-empty error is the only sign of
// failure.
CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // These options consume the next argument. A name added here also needs its own branch
        // below, because the last else treats whatever reaches it as --frames.
        const bool takesValue = arg == "--data" || arg == "--packaged" || arg == "--frames" || arg == "--screenshot" ||
                                arg == "--direct-battle" || arg == "--play" || arg == "--sandbox";
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--headless") {
            options.headless = true;
            continue;
        }
        if (arg == "--log-viewer") {
            options.logViewer = true;
            continue;
        }
        if (!takesValue) {
            options.error = "unknown option: " + arg;
            return options;
        }
        // An empty value counts as missing, so an empty string field can stand for "not given". A
        // value that looks like an option is still taken as a value: "--data --headless" names a
        // folder "--headless".
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            options.error = "missing value for " + arg;
            return options;
        }
        // Stepping i here keeps the loop from reading the value again as an option.
        const std::string& value = args[++i];
        if (arg == "--data") {
            options.dataPath = value;
        } else if (arg == "--packaged") {
            options.packagedPath = value;
        } else if (arg == "--sandbox") {
            if (value != "battle") {
                options.error = "--sandbox needs a sandbox name (battle): " + value;
                return options;
            }
            options.sandbox = value;
        } else if (arg == "--screenshot") {
            options.screenshot = value;
        } else if (arg == "--play") {
            options.playScript = value;
        } else if (arg == "--direct-battle") {
            // HOST:PORT, the port 1 to 65535; the host is taken as written (IPv4 or a name).
            const auto colon = value.rfind(':');
            int port = 0;
            // Without a colon this points at the start, which keeps the pointer valid until the
            // npos test below rejects the value. For "localhost:7000" the colon is at 9 and
            // parsing starts at "7000".
            const char* first = value.data() + (colon == std::string::npos ? 0 : colon + 1);
            const auto [end, ec] = std::from_chars(first, value.data() + value.size(), port);
            // from_chars stops at the first character that is no digit, so "host:70x" yields 70
            // and only the end test rejects it. "host:" fails through ec, ":7000" through colon ==
            // 0.
            if (colon == std::string::npos || colon == 0 || ec != std::errc() || end != value.data() + value.size() ||
                port < 1 || port > 65535) {
                options.error = "--direct-battle needs HOST:PORT: " + value;
                return options;
            }
            options.directBattleHost = value.substr(0, colon);
            options.directBattlePort = port;
        } else {
            std::int64_t n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // Overflow is reported in ec and trailing text such as "10s" by the end test. Zero is
            // refused because frames == 0 already means running until quit.
            if (ec != std::errc() || end != value.data() + value.size() || n < 1) {
                options.error = "--frames needs a whole number of at least 1: " + value;
                return options;
            }
            options.frames = n;
        }
    }
    return options;
}

CommandLine CommandLine::Parse(int argc, char** argv) {
    std::vector<std::string> args;
    // Index 0 is the program's own name. A null entry becomes an empty string, which Parse reports
    // as an unknown option or a missing value.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return Parse(args);
}

void CommandLine::Apply() const {
    // Without --data the setter is not called and Application keeps its own default, whereas the
    // packaged folder is set on every call.
    if (!dataPath.empty()) Application::SetPersistentDataPath(dataPath);
    Application::SetStreamingAssetsPath(packagedPath.empty() ? DefaultPackagedPath() : packagedPath);
}

std::string CommandLine::DefaultPackagedPath() {
    std::error_code ec;
    // On Linux this link names the running binary, so the result does not depend on the working
    // folder: /opt/quor/quor_client gives /opt/quor/data. If the link cannot be read, the working
    // folder is used instead, and if that fails too, the relative path "data" remains.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto base = ec ? std::filesystem::current_path(ec) : exe.parent_path();
    return (base / "data").string();
}

const char* CommandLine::Usage() {
    return "usage: quor_client [options]\n"
           "  --data DIR        the persistent data folder (settings, logs, installed updates)\n"
           "  --packaged DIR    the packaged data folder\n"
           "  --frames N        run N frames without a window, then quit\n"
           "  --headless        draw offscreen; never open a window\n"
           "  --screenshot FILE write the last frame drawn to FILE (PNG)\n"
           "  --direct-battle HOST:PORT\n"
           "                    start straight into a direct battle on that battle server, play it\n"
           "                    to its end, then quit (a developer option)\n"
           "  --play FILE       play as a player would, from FILE: one step a line (Lua lines, waits on\n"
           "                    Lua conditions, pointer presses, screenshots, merges, quit; see\n"
           "                    README) (a developer option)\n"
           "  --log-viewer      the in-game log viewer with the debug console (F1 or ` opens it;\n"
           "                    a developer option)\n"
           "  --sandbox battle  a local battle with a debug panel in place of the start-up sequence;\n"
           "                    no server, battle library or Lua UI (a developer option)\n"
           "  --help            this text\n";
}

}  // namespace Host
