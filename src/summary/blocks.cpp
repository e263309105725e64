// Definitions of the summary writers' exported blocks: static storage
// without initialisers, so every block is zero when the library is loaded.
#include "summary/blocks.h"

extern "C" {
ducol::LlrextBlock DU_LLREXT;
ducol::VolusmBlock DU_VOLUSM;
}
