// The plug-in library's own translation unit: everything it offers comes
// from the engine's libraries (ZORVPluginMain from QXScript.cpp, the runtime
// entries from the runtime library); which names leave the library is the
// export list's business.
#include "Plugin/QXScript.h"
