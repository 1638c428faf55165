#pragma once

#include <QString>
#include <QStringView>

// How the windows reach the screen. Through OpenGL the engine can draw pages
// on a GPU. Without one, Qt's OpenGL is a software rasterizer that the engine
// does not draw with (it then composites pages in software anyway), and
// loading it costs about a tenth of a second and 60 MB at every start. So
// where the machine shows no GPU, the windows draw in software and no OpenGL
// library is loaded at all.
namespace graphics_stack {

enum class Drawing { OpenGL, Software };

// MORVANE_GRAPHICS "opengl" or "software" decides; anything else leaves it to
// whether the machine has a GPU.
Drawing decide(QStringView setting, bool gpuPresent);

// Whether `deviceFolder` (/dev) holds a device a GPU driver draws through and
// this user may open: a DRM render node or an NVIDIA card. A display-only
// device (the firmware frame buffer's card0) is not one.
bool gpuDevicePresent(const QString& deviceFolder = QStringLiteral("/dev"));

// This run's way, from MORVANE_GRAPHICS and the machine.
Drawing choose();

// Sets the toolkit up for `drawing`; before the application object is made.
void prepare(Drawing drawing);

}  // namespace graphics_stack
