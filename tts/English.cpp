// English strings inside Chinese text.
#include "tts/Normalize.h"

void SubstEnglishString(TTSENGINE*, CIKUAIARRAY&) {}

void EnglishProc(TTSENGINE*, CIKUAIARRAY&, bool, bool, int) {}
