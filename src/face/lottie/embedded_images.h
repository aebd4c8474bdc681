#pragma once

#include "core/model.h"
#include "core/result.h"

namespace budtick::face {

/// Readies a document's assets for rlottie so that loading it never opens a file. The plant
/// document comes from the stored settings as it stands, and rlottie loads any image asset that
/// is not embedded from the path its "u" and "p" name (a FIFO there would hang the program).
///
/// Accepted: precompositions (assets with "layers" and no "p"), and images whose "p" is a
/// base64 data URI ("data:image/png;base64,…") with "e" 1 or an empty or absent "u". Those
/// images are rewritten to "e" 1 without "u", which is the one form rlottie decodes from memory.
/// Anything else (a file name, a folder, a data URI under a folder, an asset that is neither)
/// refuses the whole document and leaves it in an unspecified state.
[[nodiscard]] core::Result<void> keepImagesEmbedded(core::Json& document);

}  // namespace budtick::face
