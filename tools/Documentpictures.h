// The pictures beside the verification window's type box: each sample
// document drawn as a small printout from its own texts.
#pragma once

#include <QPixmap>

#include "tools/Documentexamples.h"

QPixmap DrawExamplePrintout(const doccheck::DocumentExampleType& row);
