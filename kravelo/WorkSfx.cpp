#include "WorkSfx.h"

#include "WorkEncrypt.h"

// The self-decrypting output is the encrypt road with the extractor's
// program file in front and the trailer behind (WorkEncrypt.cpp).
void KR_EncryptFileSfx(const std::string& InputPath, const std::string& OutputPath)
{
    work::EncryptTask(InputPath, OutputPath, false, true);
}

void KR_CompressEncryptFileSfx(const std::string& InputPath, const std::string& OutputPath)
{
    work::EncryptTask(InputPath, OutputPath, true, true);
}
