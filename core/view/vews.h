// The views' chunk "Vews": registered from the views' own start-up.
#pragma once

void viewsRegisterChunks();
