/*
 * Defines the two shared launcher pointers, null at program start.
 */
#include "console/session_block.h"

LauncherArea* launcher_area = nullptr;
SessionBlock* session = nullptr;
