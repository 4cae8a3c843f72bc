#pragma once
// The two encrypt tasks that write a self-decrypting program: plain and compressed.
#include <string>

void KR_EncryptFileSfx(const std::string& InputPath, const std::string& OutputPath);
void KR_CompressEncryptFileSfx(const std::string& InputPath, const std::string& OutputPath);
