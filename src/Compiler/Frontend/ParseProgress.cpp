// The parse's progress as the translators see it (see ParseProgress.h).
#include "Compiler/Frontend/ParseProgress.h"

ParseProgress gParseProgress;
