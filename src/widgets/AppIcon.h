#pragma once

#include <QIcon>

// The program's icon (windows, tray), decoded from the resources as PNG by
// name. A reader left to guess the format would first load every image-format
// plug-in installed (and the libraries they link) to ask each one, at every start.
QIcon appIcon();
