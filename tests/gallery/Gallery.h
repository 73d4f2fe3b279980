#pragma once

// The gallery renders named states of the program's views to PNG files, so that a person can
// look at them: every state in light and dark, at device pixel ratio 1 and 2, with a pinned
// font (Inter, 13 px) and a pinned motion clock, so that the pictures are the same on every
// machine and every run. The board, results, footer, banners, tour, onboarding, empty state,
// settings and a card after a sort are pictured once more in DejaVu Sans, the desktop's font on a plain Debian
// (<state>-dejavu-…), where labels are wider.
//
// Adding states: put them in a file tests/gallery/gallery_<area>.cpp (every such file is built
// in, no list to edit). Each state is a function that builds the widget to photograph:
//
//     #include "Gallery.h"
//
//     GALLERY_STATE("glow-active")
//     {
//         auto glow = std::make_unique<IntelligenceGlow>();
//         glow->resize(320, 200);            // or gallery::Frame below; no size: sizeHint()
//         glow->setActive(true);
//         return glow;
//     }
//
// The state function runs once per appearance and scale: the application palette, the
// Appearance, the font and MotionClock (at gallery::kTime) are already set when it runs, motion
// is not reduced (a state may set MotionPreference's override; the next state starts afresh), and
// `context.dark` / `context.scale` say which picture is being made; gallery::setTime() pins
// another moment. The widget is shown off screen (it gets its show and layout events), events
// are processed, and it is painted over the window colour into
// <out>/<state>-<light|dark>@<1|2>x.png. State names are lower-case words joined by "-",
// starting with the view's area ("glow-…", "tile-…"). Run: make shots (build/shots/), or
// build/tests/gallery/gallery --out DIR [--only REGEX] [--scale 1|2] [--list].

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace gallery {

// A fixed moment for every state: 2025-01-01 00:00 UTC on the program's motion clock.
constexpr double kTime = 757382400.0;

struct Context {
    bool dark = false;
    qreal scale = 1;
};

using Builder = std::function<std::unique_ptr<QWidget>(const Context&)>;

struct Registrar {
    Registrar(const char* name, Builder build);
};

// Pins the motion clock at kTime + seconds.
void setTime(double secondsAfterKTime);

// Lets the widget's own animations and timers run for the given time (events processed), for
// states that show the end of an entrance; then awaits the background work, as below, and a
// frame of every running animation at the pinned time.
void settle(int milliseconds);

// Waits until the background work set going so far (the thread pools) is done and what it
// handed back to the GUI thread is handled. Every picture is taken after it.
void awaitBackgroundWork(const QString& state = {});

// The applications the pictures know, and only those: a few desktop entries of the gallery's
// own (Terminal, kitty, Visual Studio Code, gitg, Files) in a data folder of its own, with the
// machine's applications hidden, so the alternate application's name and the picker's list
// are the same on every machine. Done once, before the first state.
void installApplications();

// A plain widget that lays out `content` with a margin, over the window colour or a backdrop.
std::unique_ptr<QWidget> framed(QWidget* content, int margin = 16, QColor backdrop = {});

} // namespace gallery

#define GALLERY_CONCAT_INNER(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_INNER(a, b)
#define GALLERY_STATE_AT(name, line)                                                                           \
    static std::unique_ptr<QWidget> GALLERY_CONCAT(galleryState_, line)(const gallery::Context& context);      \
    static const gallery::Registrar GALLERY_CONCAT(galleryRegistrar_, line)(name,                              \
        &GALLERY_CONCAT(galleryState_, line));                                                                 \
    static std::unique_ptr<QWidget> GALLERY_CONCAT(galleryState_, line)([[maybe_unused]] const gallery::Context& context)
#define GALLERY_STATE(name) GALLERY_STATE_AT(name, __LINE__)
