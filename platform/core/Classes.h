#pragma once
// Components and streams of the class library: owners that free what they
// own, and byte streams over memory and over files.
#include "SysUtils.h"

#include <cstdint>
#include <string>
#include <vector>

// A component is created with an owner, or none. The owner destroys the
// components it still owns when it is destroyed itself; a component destroyed
// first leaves its owner's list. Members start zeroed (default initialisers),
// as the class library's objects do.
class TComponent {
public:
    explicit TComponent(TComponent* AOwner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return FOwner; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const { return FComponents.at(static_cast<std::size_t>(Index)); }

    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);

private:
    TComponent* FOwner = nullptr;
    std::vector<TComponent*> FComponents;
    bool FDestroying = false;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class EStreamError : public Exception { using Exception::Exception; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };

// Byte stream with plain Read/Write that return the count moved (fewer at the
// end of the source, or on a short write), and 64-bit positions.
class TStream {
public:
    virtual ~TStream() = default;
    virtual std::int32_t Read(void* Buffer, std::int32_t Count) = 0;
    virtual std::int32_t Write(const void* Buffer, std::int32_t Count) = 0;
    virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;
    // Why the last Read or Write moved fewer bytes than asked: an errno value
    // of the thread that made that call, or 0 when it moved them all, when a
    // read met the end of the data, or when the stream cannot tell.
    virtual int LastError() const { return 0; }

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
    virtual std::int64_t Size();
    virtual void SetSize(std::int64_t NewSize);

    // Raise EReadError / EWriteError when the full count is not moved.
    void ReadBuffer(void* Buffer, std::int32_t Count);
    void WriteBuffer(const void* Buffer, std::int32_t Count);
    // Copies Count bytes from Source (0: all of Source from its start);
    // raises on a short read or write. Returns the count copied.
    std::int64_t CopyFrom(TStream* Source, std::int64_t Count);
};

// Read, telling a failed read from the end of the source: Failed is set
// when fewer than Count bytes came and the stream gave a cause.
std::int32_t ReadChecked(TStream& Source, void* Buffer, std::int32_t Count, bool& Failed);

// Its bytes are wiped before the memory that held them goes (when it grows,
// shrinks, is cleared or destroyed): it carries plaintext between a task's
// steps.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    TMemoryStream(const TMemoryStream&) = default;
    TMemoryStream(TMemoryStream&&) noexcept = default;
    TMemoryStream& operator=(const TMemoryStream& Other);
    TMemoryStream& operator=(TMemoryStream&& Other) noexcept;
    ~TMemoryStream() override;

    std::int32_t Read(void* Buffer, std::int32_t Count) override;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
    void SetSize(std::int64_t NewSize) override;
    void Clear();

    std::uint8_t* Memory() { return FData.data(); }
    const std::uint8_t* Memory() const { return FData.data(); }
    const std::vector<std::uint8_t>& Bytes() const { return FData; }

private:
    // Room for Size bytes, moved out of the old block (then wiped) when it
    // has too little.
    void Reserve(std::size_t Size);
    // The bytes from Size on wiped, then dropped.
    void Shrink(std::size_t Size) noexcept;

    std::vector<std::uint8_t> FData;
    std::int64_t FPosition = 0;
};

// Open modes and sharing flags of the class library. Linux has no mandatory
// file sharing, so the share flags are accepted and change nothing.
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;
constexpr std::uint16_t fmCreate = 0xFFFF;  // create, or empty an existing file

// An open descriptor that a file stream takes over (and closes).
struct TOwnedHandle {
    int Handle;
};

class TFileStream : public TStream {
public:
    // Raises EFOpenError / EFCreateError with the file name on failure.
    TFileStream(const std::string& FileName, std::uint16_t Mode);
    // Takes over Handle, a file opened otherwise (closed with the stream);
    // FileName names it in messages.
    TFileStream(const std::string& FileName, TOwnedHandle Handle) : FFileName(FileName), FHandle(Handle.Handle) {}
    ~TFileStream() override;
    std::int32_t Read(void* Buffer, std::int32_t Count) override;
    std::int32_t Write(const void* Buffer, std::int32_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(std::int64_t NewSize) override;
    int LastError() const override { return FError; }
    const std::string& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

private:
    std::string FFileName;
    int FHandle = -1;
    int FError = 0;
};
