// Declarations of every shared block the library exports, for code that
// needs them all (the test fixture clears them).
#pragma once

#include "common/blocks.h"
#include "models/blocks.h"
#include "inside/blocks.h"
#include "inside/sparse_step_blocks.h"
#include "init/blocks.h"
#include "hydraulics/blocks.h"
#include "driver/control_blocks.h"
#include "summary/blocks.h"
#include "report/blocks.h"
#include "sizing/blocks.h"
