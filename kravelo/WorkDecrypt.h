#pragma once
// The decrypt tasks: KR_DecryptFile reads the header and hands a compressed
// container on to KR_CompressDecryptFile. OutputPath is the folder that the
// restored file goes into.
#include <string>

void KR_DecryptFile(const std::string& InputPath, const std::string& OutputPath);
void KR_CompressDecryptFile(const std::string& InputPath, const std::string& OutputPath);
