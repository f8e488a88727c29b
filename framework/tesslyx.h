// The Tessaly door framework, all of it.
#pragma once

#include "framework/chat.h"
#include "framework/checks.h"
#include "framework/door.h"
#include "framework/errors.h"
#include "framework/events.h"
#include "framework/exit.h"
#include "framework/input.h"
#include "framework/output.h"
#include "framework/prompts.h"
#include "framework/session.h"
#include "framework/startup.h"
