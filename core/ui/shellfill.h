// The shell's side of the shell-services table (core/base/shell.h): ui fills
// every slot with its own body and installs the table once, at start-up.
#pragma once

struct ShellServices;

// The defaults first, then every slot the shell supplies (all of them).
void uiShellFill(ShellServices* out);
// Fills a table and installs it (shellInstall).
void uiShellInstall();
