#pragma once
// The two encrypt tasks that write a container: plain and compressed.
#include <string>

void KR_EncryptFile(const std::string& InputPath, const std::string& OutputPath);
void KR_CompressEncryptFile(const std::string& InputPath, const std::string& OutputPath);
