// New labels from the compilation context's counter (see LabelUtilities.h).
#include "Compiler/Frontend/LabelUtilities.h"

#include "Compiler/Frontend/SrcContext.h"
#include "Universal/assertToDebugStr.h"

TacAddr const* NewLabel() {
  QX_ASSERT(gContext);
  return gContext->GetLiteral(static_cast<long long>(gContext->NewLabel()), kSInt32Type);
}
