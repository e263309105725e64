// The message-text block of the engine stand-in.
#include <cstring>

#include "engine/state.h"
#include "services/dms.h"

extern "C" {
ducol::DmsErrtwoBlock DMS_ERRTWO;
}

namespace ducol::engine {

namespace {

void reset_message_text() {
    std::memset(static_cast<void*>(&DMS_ERRTWO), 0, sizeof DMS_ERRTWO);
    DMS_ERRTWO.quote = TextWord::of("\"");
}

const ResetRegistration registration{&reset_message_text};

}  // namespace

}  // namespace ducol::engine
