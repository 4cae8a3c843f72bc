#pragma once
// The one base of the concrete block ciphers. A cipher class supplies its
// class constants, its key schedule (a plain record of arrays with the byte
// it is wiped with), the expansion of a key into it and the mode loops of its
// kernel (KRmodes.h); the base does the rest the same way for every cipher:
// the wipe at construction, WipeKey and destruction, the key-size check and
// the start vector around the expansion, the raw block operations and the
// class reference.
#include "KRcrypt.h"

#include <cstdint>
#include <type_traits>

// Key material that is wiped whenever the object holds no key: filled with
// Keys::Fill when made, by Wipe, and when destroyed. A round count in the
// record (RoundCount) reads 0 when wiped, whatever the fill byte.
template <class Keys>
class TKR_keyschedule : public Keys {
    static_assert(std::is_trivially_copyable_v<Keys>, "a key schedule is plain data");

public:
    TKR_keyschedule() { WipeSchedule(); }
    ~TKR_keyschedule() { WipeSchedule(); }
    TKR_keyschedule(const TKR_keyschedule&) = delete;
    TKR_keyschedule& operator=(const TKR_keyschedule&) = delete;

    void WipeSchedule() noexcept
    {
        Keys& keys = *this;
        SecureFill(&keys, sizeof keys, Keys::Fill);
        if constexpr (requires { keys.RoundCount; })
            keys.RoundCount = 0;
    }
};

// Cipher derives from TKR_fixedblockcipher<Cipher, Keys> and provides
//   static constexpr ClassId, ClassAlgorithm, ClassMaxKeySize, ClassBlockSize;
//   static bool RunKnownAnswerTest();
//   const TKR_modeloops& ExpandKey(const std::uint8_t* Key, std::int32_t SizeInBits);
// ExpandKey fills the schedule from a key that passed the size check and
// returns the loops of the kernel that fits it; it may raise (a size that
// gives no whole key byte), which leaves the object wiped.
template <class Cipher, class Keys>
class TKR_fixedblockcipher : public TKR_blockcipher, public TKR_keyschedule<Keys> {
public:
    // Loops: the kernel used until keying picks one (the raw block
    // operations raise until then in any case).
    TKR_fixedblockcipher(TComponent* Owner, const TKR_modeloops& Loops)
        : TKR_blockcipher(Owner, Cipher::ClassBlockSize, Loops)
    {
    }

    const TKR_cipherclass& ClassType() const final { return CipherClassOf<Cipher>(); }

    void SetupKey(const void* Key, std::int32_t SizeInBits, const void* IV) final
    {
        TKR_cipher::SetupKey(Key, SizeInBits, IV);
        try {
            UseModeLoops(static_cast<Cipher&>(*this).ExpandKey(static_cast<const std::uint8_t*>(Key), SizeInBits));
        } catch (...) {
            WipeKey();
            throw;
        }
        SetupStartVector(IV);
    }

    void WipeKey() final
    {
        this->WipeSchedule();
        TKR_blockcipher::WipeKey();
    }

    void EncryptBlock(const void* In, void* Out) final
    {
        CheckKeyed();
        ModeLoopsInUse().EncryptBlock(*this, In, Out);
    }
    void DecryptBlock(const void* In, void* Out) final
    {
        CheckKeyed();
        ModeLoopsInUse().DecryptBlock(*this, In, Out);
    }
};
