// The reading jobs: the row sink through which every job shows its lines,
// and the workers that run one operation against a connected device.
#pragma once

#include "jobs/Saverowclass.h"
