#pragma once

#include <QString>

// Whether a picture is a screenshot, which makes a poor automatic cover. A picture counts
// as a screenshot when any of these says so:
// - the extended attribute "user.com.apple.metadata:kMDItemIsScreenCapture" is set
//   (pictures copied from a Mac keep it);
// - a PNG's "Software" text names a screenshot tool (GNOME, KDE Spectacle, Flameshot …);
// - the file name starts the way screenshot tools name their files ("Screenshot from …",
//   "Screen Shot …", "Bildschirmfoto …" …).
// Reads at most the first chunks of the file; safe to call from any thread.
namespace Screenshots {

bool isScreenshot(const QString& path);

// The three tests one by one.
bool hasScreenCaptureAttribute(const QString& path);
bool hasScreenshotSoftwareTag(const QString& path);
bool hasScreenshotName(const QString& fileName);

} // namespace Screenshots
