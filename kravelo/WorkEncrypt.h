#pragma once
// The two encrypt tasks that write a container: plain and compressed.
#include <string>

void KR_EncryptFile(const std::string& InputPath, const std::string& OutputPath);
void KR_CompressEncryptFile(const std::string& InputPath, const std::string& OutputPath);

namespace work {
// The one road of the four encrypt tasks: a container, compressed or not,
// and with Sfx behind a copy of the extractor's program file and followed by
// the trailer.
void EncryptTask(const std::string& InputPath, const std::string& OutputPath, bool Compress, bool Sfx);
}  // namespace work
