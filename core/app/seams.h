// Every area's chunk tags, after-load steps and let-go hooks, registered
// by start-up (appInstallSeams) and by test programs that read files
// without starting the program.
#pragma once

void appRegisterChunks();
