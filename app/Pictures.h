// The program's own picture, drawn rather than stored: a printed receipt
// coming out of a device on a dark ground, with the program's name.
#pragma once

#include <QPixmap>
#include <QSize>

QPixmap ProgramPicture(QSize size);
