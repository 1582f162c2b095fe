// The real program from its start to pictures in all 16 tiles of a 16-channel
// 1080p encrypted set, on the X display it is given (bench/app/first_pictures.sh
// runs it under Xvfb). Each round starts the program beside the set, notes
// when the pass-phrase window is mapped, types the pass phrase (not timed),
// notes the moment before Return and watches the main window's pixels until
// every channel's colour covers a tile. Each channel is one flat colour, so
// a grab tells which tiles show a picture without knowing the layout; the
// grab is the X server's own (XGetImage of the window every few ms), so the
// program carries no hook for it. Prints each part's median, their sum and
// its ratio to the 1 s goal.
//
// bench_first_pictures PROGRAM SET_FOLDER: writes the set into SET_FOLDER
// unless it is there, copies PROGRAM beside it (the program finds its set by
// its own name and folder) and runs BENCH_ROUNDS rounds (default 5).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchClock.h"
#include "bench/support/RoundStats.h"
#include "support/CKavWriter.h"
#include "support/CTestVideoEncoder.h"

extern char** environ;

namespace {

constexpr int kChannels = 16;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;
constexpr int kSeconds = 3;
constexpr uint32_t kStart = 1'700'000'000;
constexpr const char* kPassPhrase = "bench";
constexpr double kGoalSeconds = 1.0;
constexpr double kGuardSeconds = 60.0;
// A tile of the 4 x 4 layout in the 1074 x 768 window covers well over this.
constexpr int kTilePixels = 4000;
constexpr int kTolerance = 12;
const int kRounds = std::getenv("BENCH_ROUNDS") ? std::atoi(std::getenv("BENCH_ROUNDS")) : 5;

struct Colour {
    int r, g, b;
};

// 16 colours off the grey axis from the levels 40, 128 and 215: far apart and
// unlike the skin's greys.
std::array<Colour, kChannels> ChannelColours()
{
    std::array<Colour, kChannels> colours{};
    const int levels[3] = {40, 128, 215};
    size_t n = 0;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                if (!(r == g && g == b) && n < colours.size())
                    colours[n++] = {r, g, b};
    return colours;
}

// ---- the set ----

bool WriteChannel(const std::string& folder, int channel, const Colour& c)
{
    CTestVideoEncoder encoder;
    if (!encoder.Open(kWidth, kHeight, kFps, kFps, channel)) {
        std::fprintf(stderr, "bench_first_pictures: FFmpeg's libx264 encoder is missing\n");
        return false;
    }
    encoder.SetFlatColour(uint8_t(16 + (66 * c.r + 129 * c.g + 25 * c.b + 128) / 256),
                          uint8_t(128 + (-38 * c.r - 74 * c.g + 112 * c.b + 128) / 256),
                          uint8_t(128 + (112 * c.r - 94 * c.g - 18 * c.b + 128) / 256));
    CKavWriter writer(3);
    writer.deviceName = "BENCH";
    writer.deviceType = "NVR";
    writer.channelTitle = "CAM" + std::to_string(channel + 1);
    writer.channelByte = uint8_t(channel);
    writer.viewIndex = 1;
    writer.passPhrase = kPassPhrase;
    for (int i = 0; i < kSeconds * kFps; ++i) {
        EncodedPicture picture;
        if (!encoder.Encode(&picture))
            return false;
        writer.AddVideo(3, picture.key ? 1 : 0, 0, kStart + uint32_t(i / kFps),
                        uint32_t(i % kFps * 1000 / kFps), kWidth, kHeight, std::move(picture.data));
    }
    writer.AddSegment(uint8_t(channel), kStart, kStart + kSeconds - 1);
    char name[32];
    std::snprintf(name, sizeof name, "/ch%02d.kav", channel + 1);
    return writer.WriteFile(folder + name);
}

bool WriteList(const std::string& path)
{
    std::string lines = "[general]\r\ngroup=" + std::to_string(kChannels) + "\r\n";
    for (int c = 1; c <= kChannels; ++c) {
        char section[96];
        std::snprintf(section, sizeof section, "[group%03d]\r\nnum=1\r\nkav0001=ch%02d.kav\r\n", c, c);
        lines += section;
    }
    std::string utf16 = "\xFF\xFE";
    for (char ch : lines) {
        utf16 += ch;
        utf16 += '\0';
    }
    std::ofstream out(path, std::ios::binary);
    out.write(utf16.data(), std::streamsize(utf16.size()));
    return bool(out.flush());
}

// The set is kept between runs; a stamp written last marks it whole.
bool EnsureSet(const std::string& folder)
{
    const std::string stamp = folder + "/.written";
    if (std::filesystem::exists(stamp))
        return true;
    std::filesystem::create_directories(folder);
    std::printf("writing the 16-channel 1080p set into %s\n", folder.c_str());
    const auto colours = ChannelColours();
    for (int c = 0; c < kChannels; ++c)
        if (!WriteChannel(folder, c, colours[size_t(c)]))
            return false;
    if (!WriteList(folder + "/vantory.kavlist"))
        return false;
    std::ofstream(stamp) << "16 channels, 1920x1080, " << kSeconds << " s, pass phrase "
                         << kPassPhrase << "\n";
    return true;
}

// ---- the X side ----

// Windows come and go between a query and the next request: a request on one
// that has gone fails, and the caller sees the failure, without Xlib's default
// handler ending the process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::optional<Window> FindViewable(Display* display, const char* title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Pixels of the window near each channel's colour.
std::array<int, kChannels> CountColours(Display* display, Window window)
{
    std::array<int, kChannels> counts{};
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes))
        return counts;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return counts;
    // Colour index by the three components' levels; -1 off every level.
    auto level = [](int v) {
        for (int k = 0; k < 3; ++k) {
            const int l = k == 0 ? 40 : k == 1 ? 128 : 215;
            if (std::abs(v - l) <= kTolerance)
                return k;
        }
        return -1;
    };
    std::array<int, 27> byLevels{};
    byLevels.fill(-1);
    const auto colours = ChannelColours();
    auto levelOf = [](int v) { return v == 40 ? 0 : v == 128 ? 1 : 2; };
    for (size_t c = 0; c < colours.size(); ++c)
        byLevels[size_t(levelOf(colours[c].r) * 9 + levelOf(colours[c].g) * 3 + levelOf(colours[c].b))] =
            int(c);
    const bool bgr32 = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000;
    for (int y = 0; bgr32 && y < image->height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(image->data + y * image->bytes_per_line);
        for (int x = 0; x < image->width; ++x) {
            const int r = level(row[4 * x + 2]), g = level(row[4 * x + 1]), b = level(row[4 * x]);
            if (r < 0 || g < 0 || b < 0)
                continue;
            const int c = byLevels[size_t(r * 9 + g * 3 + b)];
            if (c >= 0)
                ++counts[size_t(c)];
        }
    }
    XDestroyImage(image);
    return counts;
}

bool AllTilesShowing(Display* display, Window window)
{
    for (int n : CountColours(display, window))
        if (n < kTilePixels)
            return false;
    return true;
}

// Polls until pred answers a value, the child ends or the guard runs out.
template <typename Pred>
auto PollFor(pid_t child, Pred pred) -> decltype(pred())
{
    const double guard = WallSeconds() + kGuardSeconds;
    while (WallSeconds() < guard) {
        if (auto value = pred())
            return value;
        if (waitpid(child, nullptr, WNOHANG) == child)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return {};
}

int Run(std::vector<std::string> args, const char* folder = nullptr)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder)
        posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

int RunAndWait(std::vector<std::string> args)
{
    const pid_t pid = Run(std::move(args));
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct RoundTimes {
    double toPassWindow = 0;  // start to the pass-phrase window mapped
    double toMainWindow = 0;  // Return to the main window mapped
    double toPictures = 0;    // Return to every tile showing its picture
    double toExit = 0;        // the Close button to the end of the process (not a goal)
};

// Ends the program through its Close button, as the user does; kills it when
// it does not end.
void Close(Display* display, Window window, pid_t pid)
{
    XWindowAttributes a;
    int x = 0, y = 0;
    Window child = 0;
    if (XGetWindowAttributes(display, window, &a) &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        // From outside the window, so that the button sees the pointer come in
        // (the last round left it where the button now is).
        RunAndWait({"xdotool", "mousemove", "--sync", "0", "0", "mousemove", "--sync",
                    std::to_string(x + a.width - 18), std::to_string(y + 18), "click", "1"});
    const double guard = WallSeconds() + 20;
    while (WallSeconds() < guard) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

std::optional<RoundTimes> RunRound(Display* display, const std::string& program,
                                   const std::string& folder)
{
    RoundTimes times;
    const double start = WallSeconds();
    std::vector<std::string> command;
    // BENCH_PREFIX runs the program under a tool (perf record ...) for a look
    // at where the time goes; the figures then include the tool's cost.
    if (const char* prefix = std::getenv("BENCH_PREFIX")) {
        std::string word;
        for (const char* p = prefix;; ++p) {
            if (*p == ' ' || *p == 0) {
                if (!word.empty())
                    command.push_back(word);
                word.clear();
                if (*p == 0)
                    break;
            } else {
                word += *p;
            }
        }
    }
    command.push_back(program);
    const pid_t pid = Run(command, folder.c_str());
    if (pid <= 0) {
        std::fprintf(stderr, "bench_first_pictures: cannot start %s\n", program.c_str());
        return std::nullopt;
    }
    auto fail = [&](const char* why) -> std::optional<RoundTimes> {
        std::fprintf(stderr, "bench_first_pictures: %s\n", why);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    };
    const std::optional<Window> ask =
        PollFor(pid, [&] { return FindViewable(display, "Vantory"); });
    if (!ask)
        return fail("no pass-phrase window appeared");
    times.toPassWindow = WallSeconds() - start;

    // No window manager: focus the window, then type into it (not timed).
    const std::string id = std::to_string(*ask);
    RunAndWait({"xdotool", "windowfocus", "--sync", id});
    RunAndWait({"xdotool", "type", "--delay", "20", kPassPhrase});
    const double ok = WallSeconds();
    RunAndWait({"xdotool", "key", "Return"});

    const std::optional<Window> main =
        PollFor(pid, [&] { return FindViewable(display, "Vantory v2.0"); });
    if (!main)
        return fail("the main window did not appear");
    times.toMainWindow = WallSeconds() - ok;
    const bool pictures = PollFor(pid, [&] { return AllTilesShowing(display, *main); });
    if (!pictures) {
        const auto counts = CountColours(display, *main);
        std::fprintf(stderr, "bench_first_pictures: pixels of each channel's colour:");
        for (int n : counts)
            std::fprintf(stderr, " %d", n);
        std::fprintf(stderr, "\n");
        return fail("not every tile showed its picture");
    }
    times.toPictures = WallSeconds() - ok;
    const double closing = WallSeconds();
    Close(display, *main, pid);
    times.toExit = WallSeconds() - closing;
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM SET_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::filesystem::absolute(argv[2]).string();
    if (!EnsureSet(folder))
        return 1;
    const std::string program = folder + "/vantory";
    std::filesystem::copy_file(argv[1], program, std::filesystem::copy_options::overwrite_existing);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_first_pictures: no X display (run it through first_pictures.sh)\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXError);

    std::vector<double> passWindow, mainWindow, pictures, sum;
    // One round not counted first: the program and the set come into the page cache.
    for (int round = 0; round <= kRounds; ++round) {
        const std::optional<RoundTimes> t = RunRound(display, program, folder);
        if (!t)
            return 1;
        std::printf("round %d%s: start to pass-phrase window %.3f s, OK to main window %.3f s, "
                    "OK to 16 tiles of pictures %.3f s; Close to exit %.3f s\n",
                    round, round == 0 ? " (warm-up, not counted)" : "", t->toPassWindow,
                    t->toMainWindow, t->toPictures, t->toExit);
        std::fflush(stdout);
        if (round == 0)
            continue;
        passWindow.push_back(t->toPassWindow);
        mainWindow.push_back(t->toMainWindow);
        pictures.push_back(t->toPictures);
        sum.push_back(t->toPassWindow + t->toPictures);
    }
    XCloseDisplay(display);

    PrintFigure("start to pass-phrase window (s)", passWindow);
    PrintFigure("pass phrase OK to main window (s)", mainWindow);
    PrintFigure("pass phrase OK to pictures in 16 tiles (s)", pictures);
    PrintFigure("start to pictures, typing left out (s)", sum);
    const double total = Summarise(sum).median;
    std::printf("first pictures: %.3f s against the %.1f s goal: ratio %.2f (goal < 1)\n", total,
                kGoalSeconds, total / kGoalSeconds);
    return 0;
}
