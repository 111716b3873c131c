#pragma once
// The state tests' data-directory fixture is the shared one.

#include "support/TempDataDir.h"
