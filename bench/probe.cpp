// One measured run of a windowed program on the current X display: starts it, and
// reports how long it took to map its window, to paint it, to show its board, how much
// CPU and memory it used, how fast a click showed on screen and how fast it quit when
// asked to close. Prints one line of name=value pairs; times in milliseconds.
//
// Pixels are watched through the Damage extension: every time the program draws into
// its window we are told, take a picture of the window and judge it. Input goes through
// XTest, so the program sees a real pointer and button.
#include "probe_image.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A run that cannot go on; main reports it as the status, after the program under test
// has been stopped by the unwinding.
struct Failure {
    std::string Why;
};

[[noreturn]] void Fail(const std::string& Why) {
    throw Failure{Why};
}

struct Options {
    std::string Ready = "stable"; // "dealt": our dealt board; "stable": the settled picture
    std::string Click;            // fixed:X,Y | sgt:N | taquin
    std::string Log = "/dev/null";
    std::string Dump; // prefix for PPM pictures of the settled window and the click
    std::string Mark; // a file whose first appearance or change is timed (mark_ms)
    double HoldMs = 1000;
    double TimeoutMs = 20000;
    std::vector<char*> Command;
};

Options ParseOptions(int argc, char** argv) {
    Options o;
    int i = 1;
    for (; i < argc; i++) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail("usage");
            return argv[++i];
        };
        if (a == "--") {
            i++;
            break;
        } else if (a == "--ready")
            o.Ready = value();
        else if (a == "--click")
            o.Click = value();
        else if (a == "--log")
            o.Log = value();
        else if (a == "--dump")
            o.Dump = value();
        else if (a == "--mark")
            o.Mark = value();
        else if (a == "--hold-ms")
            o.HoldMs = std::stod(value());
        else if (a == "--timeout-ms")
            o.TimeoutMs = std::stod(value());
        else
            Fail("usage");
    }
    for (; i < argc; i++)
        o.Command.push_back(argv[i]);
    if (o.Command.empty()) Fail("usage");
    o.Command.push_back(nullptr);
    return o;
}

// ---- the process under test

struct Child {
    pid_t Pid = -1;
    int PidFd = -1; // readable once the process has ended
    int ExitStatus = 0;
    bool Reaped = false;

    ~Child() {
        if (Pid > 0 && !Reaped) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
        if (PidFd >= 0) close(PidFd);
    }
};

void Start(Child& C, const Options& O) {
    C.Pid = fork();
    if (C.Pid < 0) Fail("fork-failed");
    if (C.Pid == 0) {
        const int log = open(O.Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
            close(log);
        }
        execv(O.Command[0], O.Command.data());
        _exit(127);
    }
    C.PidFd = static_cast<int>(syscall(SYS_pidfd_open, C.Pid, 0));
}

// Waits until the process ends or the deadline passes; true when it ended.
bool WaitExit(Child& C, double Deadline) {
    while (!C.Reaped) {
        const double left = Deadline - Now();
        if (left <= 0) return false;
        if (C.PidFd >= 0) {
            pollfd p{C.PidFd, POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::ceil(left)));
        } else {
            usleep(200);
        }
        if (waitpid(C.Pid, &C.ExitStatus, WNOHANG) == C.Pid) C.Reaped = true;
    }
    return true;
}

// utime + stime of the process, all its threads, in milliseconds (clock-tick grain).
double CpuFromStat(pid_t Pid) {
    std::ifstream f("/proc/" + std::to_string(Pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')'); // the name may hold spaces
    if (close == std::string::npos) return NAN;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int n = 3; rest >> field; n++) {
        if (n == 14) utime = std::stod(field);
        if (n == 15) {
            stime = std::stod(field);
            break;
        }
    }
    return (utime + stime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The same, to the nanosecond: the scheduler's run time of every thread.
double CpuFromSchedstat(pid_t Pid) {
    double total = 0;
    const std::string dir = "/proc/" + std::to_string(Pid) + "/task";
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator(dir, ec)) {
        std::ifstream f(task.path() / "schedstat");
        double ns = 0;
        if (f >> ns) total += ns;
    }
    return ec ? NAN : total / 1e6;
}

// Resident, proportional and anonymous memory in kB. Pss shares each page among all
// processes of the machine that map it, so it falls while another program with the
// same libraries runs; anonymous memory (heap, stacks) is the program's own.
struct TMemory {
    long Rss = -1, Pss = -1, Anon = -1;
};

TMemory Memory(pid_t Pid) {
    std::ifstream f("/proc/" + std::to_string(Pid) + "/smaps_rollup");
    std::string key, unit;
    long value = 0;
    TMemory m;
    while (f >> key) {
        if (!(f >> value)) {
            f.clear();
            f.ignore(1 << 20, '\n');
            continue;
        }
        f >> unit;
        if (key == "Rss:") m.Rss = value;
        if (key == "Pss:") m.Pss = value;
        if (key == "Anonymous:") m.Anon = value;
    }
    return m;
}

// Tells when a file in a folder is first created, written or opened: a marker of work
// inside the program that shows nowhere on screen.
class FileMark {
  public:
    explicit FileMark(const std::string& Path) {
        if (Path.empty()) return;
        const std::filesystem::path p(Path);
        name = p.filename().string();
        fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0)
            inotify_add_watch(fd, p.parent_path().empty() ? "." : p.parent_path().c_str(),
                              IN_CREATE | IN_MOVED_TO | IN_MODIFY | IN_OPEN);
    }
    ~FileMark() {
        if (fd >= 0) close(fd);
    }
    FileMark(const FileMark&) = delete;
    FileMark& operator=(const FileMark&) = delete;

    // Notes the time of the first event on the file. Events are timed when read, so
    // the probe polls this together with the X connection.
    void Poll() {
        if (fd < 0 || !std::isnan(At)) return;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return;
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
                if (e->len && std::string(e->name).rfind(name, 0) == 0 && std::isnan(At))
                    At = Now();
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
    int Fd() const { return fd; }
    double At = NAN;

  private:
    int fd = -1;
    std::string name;
};

// How many other processes of the machine map the library that holds most of the
// process's resident pages (its toolkit): while any does, its Pss is that much lower.
int Sharers(pid_t Pid) {
    std::ifstream f("/proc/" + std::to_string(Pid) + "/smaps");
    std::map<std::string, long> rss;
    std::string line, current;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string perms, offset, dev, inode, path;
            in >> perms >> offset >> dev >> inode >> path;
            current = path.rfind("/", 0) == 0 && path.find(".so") != std::string::npos ? path : "";
        } else if (first == "Rss:" && !current.empty()) {
            long kb = 0;
            in >> kb;
            rss[current] += kb;
        }
    }
    std::string biggest;
    long most = 0;
    for (const auto& [path, kb] : rss)
        if (kb > most) most = kb, biggest = path;
    if (biggest.empty()) return -1;
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            name == std::to_string(Pid))
            continue;
        std::ifstream maps(entry.path() / "maps");
        std::string l;
        while (std::getline(maps, l))
            if (l.size() >= biggest.size() &&
                l.compare(l.size() - biggest.size(), biggest.size(), biggest) == 0) {
                count++;
                break;
            }
    }
    return count;
}

// ---- the X side

struct XConnection {
    Display* Dpy = nullptr;
    Window Root = 0;
    int DamageEvent = 0, DamageError = 0;
    Atom NetWmPid = 0, NetCloseWindow = 0;
    ~XConnection() {
        if (Dpy) XCloseDisplay(Dpy);
    }
};

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
} // windows vanish under our feet

FileMark* Marker = nullptr; // watched while we wait for X events

// The next event, or nothing once the deadline has passed.
std::optional<XEvent> NextEvent(XConnection& X, double Deadline) {
    if (Marker) Marker->Poll();
    while (!XPending(X.Dpy)) {
        const double left = Deadline - Now();
        if (left <= 0) return std::nullopt;
        pollfd p[2] = {{ConnectionNumber(X.Dpy), POLLIN, 0}, {-1, POLLIN, 0}};
        if (Marker && std::isnan(Marker->At)) p[1].fd = Marker->Fd();
        poll(p, 2, static_cast<int>(std::ceil(left)));
        if (Marker) Marker->Poll();
    }
    XEvent e;
    XNextEvent(X.Dpy, &e);
    return e;
}

long WindowPid(XConnection& X, Window W) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(X.Dpy, W, X.NetWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && count == 1 && format == 32)
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return pid;
}

Image Capture(XConnection& X, Window W) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(X.Dpy, W, &a) || a.map_state != IsViewable) return {};
    XImage* xi = XGetImage(X.Dpy, W, 0, 0, static_cast<unsigned>(a.width),
                           static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!xi) return {};
    Image img(a.width, a.height);
    const bool fast = xi->bits_per_pixel == 32 && xi->red_mask == 0xff0000 &&
                      xi->green_mask == 0xff00 && xi->blue_mask == 0xff &&
                      xi->byte_order == LSBFirst;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            unsigned long p;
            if (fast)
                p = reinterpret_cast<const uint32_t*>(xi->data + y * xi->bytes_per_line)[x];
            else
                p = XGetPixel(xi, x, y); // assumes 8 bits per primary
            img.Set(x, y,
                    Rgb{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                        static_cast<uint8_t>(p)});
        }
    XDestroyImage(xi);
    return img;
}

struct Run {
    XConnection& X;
    const Options& O;
    Child C;
    Window Main = 0; // the program's main window once mapped
    std::map<Window, Damage> Watched;
    double T0 = 0, Map = NAN, FirstPaint = NAN, LastDamage = NAN;
    std::function<void(double)> OnDrawn; // runs once for each burst of drawing

    Run(XConnection& X_, const Options& O_) : X(X_), O(O_) {}
    ~Run() {
        for (auto& [w, d] : Watched)
            XDamageDestroy(X.Dpy, d);
        XSync(X.Dpy, False);
    }

    void Watch(Window W) {
        if (Watched.count(W)) return;
        XSelectInput(X.Dpy, W, StructureNotifyMask);
        Watched[W] = XDamageCreate(X.Dpy, W, XDamageReportNonEmpty);
    }

    bool IsMainCandidate(Window W) {
        XWindowAttributes a{};
        return XGetWindowAttributes(X.Dpy, W, &a) && !a.override_redirect && a.width >= 100 &&
               a.height >= 100 && a.map_state != IsUnmapped && WindowPid(X, W) == C.Pid;
    }

    // Handles one event; true when it reported new drawing in the main window.
    bool Handle(const XEvent& E) {
        if (E.type == CreateNotify && E.xcreatewindow.parent == X.Root &&
            !E.xcreatewindow.override_redirect) {
            Watch(E.xcreatewindow.window);
            // It may have been mapped before we listened.
            if (!Main && IsMainCandidate(E.xcreatewindow.window)) SetMain(E.xcreatewindow.window);
        } else if (E.type == MapNotify && !Main && Watched.count(E.xmap.window)) {
            if (IsMainCandidate(E.xmap.window)) SetMain(E.xmap.window);
        } else if (E.type == X.DamageEvent + XDamageNotify) {
            const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(E);
            XDamageSubtract(X.Dpy, d.damage, None, None);
            if (Main && d.drawable == Main) {
                const double t = Now();
                if (std::isnan(FirstPaint)) FirstPaint = t;
                LastDamage = t;
                return true;
            }
        }
        return false;
    }

    void SetMain(Window W) {
        Main = W;
        Map = Now();
    }

    // Handles every event already queued; true when any was drawing in the main window.
    bool Drain() {
        bool drawn = false;
        XSync(X.Dpy, False);
        while (XPending(X.Dpy)) {
            XEvent e;
            XNextEvent(X.Dpy, &e);
            drawn |= Handle(e);
        }
        return drawn;
    }

    // Waits for drawing in the main window until the deadline; its time, or NaN.
    double WaitDrawn(double Deadline) {
        while (auto e = NextEvent(X, Deadline))
            if (Handle(*e)) {
                const double t = Now();
                Drain(); // one picture for a burst of drawing
                if (OnDrawn) OnDrawn(t);
                return t;
            }
        return NAN;
    }

    // Lets drawing stop: returns once nothing was drawn for QuietMs, or at the deadline.
    void Settle(double QuietMs, double Deadline) {
        double quietSince = Now();
        while (Now() < Deadline) {
            const double t = WaitDrawn(std::min(Deadline, quietSince + QuietMs));
            if (std::isnan(t)) {
                if (Now() >= quietSince + QuietMs) return;
            } else {
                quietSince = Now();
            }
        }
    }
};

void MoveAndClick(XConnection& X, Window W, Point P, bool Press) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(X.Dpy, W, X.Root, P.X, P.Y, &rx, &ry, &child);
    if (!Press) {
        XTestFakeMotionEvent(X.Dpy, DefaultScreen(X.Dpy), rx, ry, CurrentTime);
    } else {
        XTestFakeButtonEvent(X.Dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(X.Dpy, 1, False, CurrentTime);
    }
    XFlush(X.Dpy);
}

void CloseRequest(XConnection& X, Window W) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = W;
    e.xclient.message_type = X.NetCloseWindow;
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; // from a pager or tool, as wmctrl -c says
    XSendEvent(X.Dpy, X.Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(X.Dpy);
}

std::string Fmt(double V) {
    if (std::isnan(V)) return "nan";
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", V);
    return b;
}

} // namespace

int Measure(int argc, char** argv);

int main(int argc, char** argv) {
    try {
        return Measure(argc, argv);
    } catch (const Failure& f) {
        std::printf("status=%s\n", f.Why.c_str());
        return 2;
    }
}

int Measure(int argc, char** argv) {
    // "--where MODE PICTURE.ppm": where a click would go on a saved picture.
    if (argc == 4 && std::string(argv[1]) == "--where") {
        const std::optional<Point> p = ClickPoint(argv[2], Image::ReadPpm(argv[3]));
        if (!p) Fail("no-click-target");
        std::printf("%d,%d\n", p->X, p->Y);
        return 0;
    }
    const Options o = ParseOptions(argc, argv);
    signal(SIGPIPE, SIG_IGN);

    XConnection X;
    X.Dpy = XOpenDisplay(nullptr);
    if (!X.Dpy) Fail("no-display");
    XSetErrorHandler(IgnoreErrors);
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(X.Dpy, &X.DamageEvent, &X.DamageError) ||
        !XTestQueryExtension(X.Dpy, &ev, &err, &major, &minor))
        Fail("no-damage-or-xtest");
    X.Root = DefaultRootWindow(X.Dpy);
    X.NetWmPid = XInternAtom(X.Dpy, "_NET_WM_PID", False);
    X.NetCloseWindow = XInternAtom(X.Dpy, "_NET_CLOSE_WINDOW", False);
    XSelectInput(X.Dpy, X.Root, SubstructureNotifyMask);
    XSync(X.Dpy, False);

    FileMark mark(o.Mark);
    Marker = &mark;
    Run r(X, o);
    r.T0 = Now();
    Start(r.C, o);
    const double deadline = r.T0 + o.TimeoutMs;

    // Until the main window is mapped.
    while (!r.Main) {
        auto e = NextEvent(X, deadline);
        if (!e) Fail("no-window");
        r.Handle(*e);
    }
    const double cpuStat = CpuFromStat(r.C.Pid);
    const double cpuSched = CpuFromSchedstat(r.C.Pid);
    // Pictures of the window as it is drawn, until the board is ready.
    std::vector<std::pair<double, uint64_t>> shots; // time, picture hash
    double ready = NAN;
    auto judge = [&](double t) {
        Image img = Capture(X, r.Main);
        if (img.Empty()) return;
        shots.emplace_back(t, img.Hash());
        if (o.Ready == "dealt" && std::isnan(ready) && OursDealt(img)) ready = t;
    };
    // No picture at the mapping itself: until the program draws, the window may show
    // whatever stood there before, even a picture like its own.
    r.OnDrawn = judge;
    const double memoryAt = r.Map + o.HoldMs;
    TMemory mem;
    while (Now() < deadline) {
        if (mem.Rss < 0 && Now() >= memoryAt) mem = Memory(r.C.Pid);
        const bool waitingForReady = o.Ready == "dealt" && std::isnan(ready);
        if (mem.Rss >= 0 && !waitingForReady) break;
        r.WaitDrawn(mem.Rss < 0 ? memoryAt : deadline);
    }
    if (mem.Rss < 0) Fail("no-memory-sample");
    const int sharers = Sharers(r.C.Pid);

    // The settled picture: the first shot that showed it is when the board was ready.
    r.Settle(300, Now() + 5000);
    Image settled = Capture(X, r.Main);
    if (settled.Empty()) Fail("window-gone");
    if (o.Ready == "stable") {
        for (const auto& [t, hash] : shots)
            if (hash == settled.Hash()) {
                ready = t;
                break;
            }
        if (std::isnan(ready)) ready = std::isnan(r.LastDamage) ? r.Map : r.LastDamage;
    }
    if (std::isnan(ready)) Fail("board-not-ready");
    if (!o.Dump.empty()) settled.WritePpm(o.Dump + "-settled.ppm");
    r.OnDrawn = nullptr;

    // A click on a tile that can move, then the first picture that differs.
    double clickMs = NAN;
    if (!o.Click.empty()) {
        const std::optional<Point> at = ClickPoint(o.Click, settled);
        if (!at) Fail("no-click-target");
        MoveAndClick(X, r.Main, *at, false);
        r.Settle(200, Now() + 3000);
        const Image before = Capture(X, r.Main);
        const double pressed = Now();
        MoveAndClick(X, r.Main, *at, true);
        const double clickDeadline = pressed + 5000;
        while (std::isnan(clickMs)) {
            const double t = r.WaitDrawn(clickDeadline);
            if (std::isnan(t)) Fail("click-showed-nothing");
            const Image after = Capture(X, r.Main);
            if (!after.Empty() && after.Hash() != before.Hash()) {
                clickMs = t - pressed;
                if (!o.Dump.empty()) after.WritePpm(o.Dump + "-clicked.ppm");
            }
        }
        r.Settle(200, Now() + 3000);
    }

    // Close as the window manager's close button does, and wait for the process to end.
    const double closing = Now();
    CloseRequest(X, r.Main);
    if (!WaitExit(r.C, closing + 10000)) Fail("did-not-exit");
    const double closeMs = Now() - closing;

    std::printf(
        "map_ms=%s paint_ms=%s ready_ms=%s mark_ms=%s cpu_ms=%s cpu_sched_ms=%s rss_kb=%ld "
        "pss_kb=%ld anon_kb=%ld sharers=%d click_ms=%s close_ms=%s exit=%d status=ok\n",
        Fmt(r.Map - r.T0).c_str(), Fmt(r.FirstPaint - r.T0).c_str(), Fmt(ready - r.T0).c_str(),
        Fmt(mark.At - r.T0).c_str(), Fmt(cpuStat).c_str(), Fmt(cpuSched).c_str(), mem.Rss, mem.Pss,
        mem.Anon, sharers, Fmt(clickMs).c_str(), Fmt(closeMs).c_str(),
        WIFEXITED(r.C.ExitStatus) ? WEXITSTATUS(r.C.ExitStatus) : 128 + WTERMSIG(r.C.ExitStatus));
    return 0;
}
