// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program on an X display whose screen is black (Xvfb -br) and prints the seconds from
// its launch until the first pixel in the middle of the screen that is not black, then ends it.
// Watching the screen from outside needs nothing of the program. Only a small block in the
// middle is read, where every window placed in the middle lies, so that the watching takes
// little of the processor that the program needs.
//
//   first_paint PROGRAM [ARGUMENTS...]      (DISPLAY names the display)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// The first painted pixel is looked for this long at most.
constexpr double kGiveUpSeconds = 60;

constexpr int kBlock = 32;

bool AnyPixelLit(Display* display, Window root, int width, int height) {
    XImage* image = XGetImage(display, root, (width - kBlock) / 2, (height - kBlock) / 2, kBlock,
                              kBlock, AllPlanes, ZPixmap);
    if (!image) return false;
    bool lit = false;
    for (int y = 0; y < kBlock && !lit; ++y)
        for (int x = 0; x < kBlock && !lit; ++x)
            lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return lit;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: first_paint PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_paint: no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    if (AnyPixelLit(display, root, width, height)) {
        std::fprintf(stderr, "first_paint: the screen is not black before the start\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    double seconds = -1;
    for (;;) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (AnyPixelLit(display, root, width, height)) {
            seconds = elapsed;
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child || elapsed > kGiveUpSeconds) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    // The window is gone before the next start looks at the screen.
    while (AnyPixelLit(display, root, width, height))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    XCloseDisplay(display);
    if (seconds < 0) {
        std::fprintf(stderr, "first_paint: %s painted nothing\n", argv[1]);
        return 1;
    }
    std::printf("%.4f\n", seconds);
    return 0;
}
