// Writes the container samples of tests/data/containers/ into the folder
// given as the argument: valid containers and self-decrypting programs, and
// copies of them truncated, damaged or made hostile byte by byte.
// The samples' index (index.txt, kept by hand) says what each must give.
//
//   make_container_samples tests/data/containers
#include "ContainerKit.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>

using namespace kre;

namespace {

using kit::Bytes;

std::string Folder;

void Save(const std::string& Name, const Bytes& B)
{
    std::ofstream out(Folder + "/" + Name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(B.data()), static_cast<std::streamsize>(B.size()));
    if (!out)
        throw std::runtime_error("cannot write " + Name);
}

void PutLe32(Bytes& B, std::size_t At, std::uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        B.at(At + i) = static_cast<std::uint8_t>(V >> (8 * i));
}

void PutLe64(Bytes& B, std::size_t At, std::uint64_t V)
{
    PutLe32(B, At, static_cast<std::uint32_t>(V));
    PutLe32(B, At + 4, static_cast<std::uint32_t>(V >> 32));
}

// A copy of B changed by Edit.
Bytes Changed(Bytes B, const std::function<void(Bytes&)>& Edit)
{
    Edit(B);
    return B;
}

// A stand-in for the extractor's image: it must not begin like a header.
Bytes Image()
{
    Bytes b(64, 0x90);
    b[0] = 'M';
    b[1] = 'Z';
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: make_container_samples FOLDER\n";
        return 2;
    }
    Folder = argv[1];
    namespace O = HeaderOffset;
    try {
        kit::TWriteOptions o;

        // Valid plain containers.
        o.PasswordCheck = true;
        o.Crc = true;
        const Bytes plain = kit::Write(o, kit::Pattern(1000));
        Save("plain_twofish_cbc.kre", plain);
        Save("plain_empty.kre", kit::Write(o, {}));
        {
            kit::TWriteOptions r = o;
            r.Algorithm = 1;
            r.Mode = cmOFB;
            r.PasswordCheck = false;
            r.Crc = false;
            Save("plain_rijndael_ofb_nocheck.kre", kit::Write(r, kit::Pattern(5000)));
        }

        // Valid compressed containers: 3 chunks, the last of 2 bytes.
        kit::TWriteOptions c = o;
        c.Compress = true;
        c.Algorithm = 5;
        c.Mode = cmCFBblock;
        const Bytes packed = kit::Write(c, kit::Pattern(2 * 32767 + 2));
        Save("compressed_blowfish_cfb.kre", packed);
        Save("compressed_empty.kre", kit::Write(c, {}));

        // Valid self-decrypting programs.
        kit::TWriteOptions s = o;
        s.Sfx = true;
        s.SfxImage = Image();
        const Bytes sfx = kit::Write(s, kit::Pattern(1000));
        Save("sfx_plain.exe", sfx);
        s.Compress = true;
        s.Algorithm = 3;
        s.Mode = cmCFB8bit;
        const Bytes sfxPacked = kit::Write(s, kit::Pattern(32767));
        Save("sfx_compressed_gost_cfb8.exe", sfxPacked);

        // Truncated.
        Save("empty_file.kre", {});
        Save("truncated_header.kre", Bytes(plain.begin(), plain.begin() + 295));
        Save("truncated_sfx.exe", Bytes(sfx.begin(), sfx.end() - 5));
        Save("truncated_sfx_tiny.exe", Bytes(sfx.begin(), sfx.begin() + 8));
        // Plain data cut short: only the CRC shows it.
        Save("truncated_plain_data.kre", Bytes(plain.begin(), plain.end() - 1));
        // Compressed data cut in front of the table: the chunks no longer fit.
        Save("truncated_chunks.kre", Changed(packed, [](Bytes& b) { b.erase(b.end() - 6 - 10, b.end() - 6); }));

        // Damaged header.
        Save("bad_magic.kre", Changed(plain, [](Bytes& b) { b[O::Signature + 3] = '#'; }));
        Save("bad_magic_length.kre", Changed(plain, [](Bytes& b) { b[O::Signature] = 5; }));
        Save("unknown_cipher_2.kre", Changed(plain, [](Bytes& b) { PutLe32(b, O::CipherId, 2); }));
        Save("unknown_cipher_big.kre", Changed(plain, [](Bytes& b) { PutLe32(b, O::CipherId, 0x80000006); }));
        Save("unknown_mode.kre", Changed(plain, [](Bytes& b) { PutLe32(b, O::Mode, 4); }));
        Save("crc_mismatch.kre", Changed(plain, [](Bytes& b) { b[O::Crc32] ^= 1; }));

        // Hostile tables.
        Save("table_huge.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::TableSize, 0x7FFFFFFE); }));
        Save("table_negative.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::TableSize, 0xFFFFFFFE); }));
        Save("table_32768.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::TableSize, 32768); }));
        Save("table_odd.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::TableSize, 5); }));
        Save("table_zero.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::TableSize, 0); }));
        Save("table_past_file.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::TableSize, 32766); }));
        Save("last_chunk_32767.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::LastChunkSize, 32767); }));
        Save("zero_entry.kre", Changed(packed, [](Bytes& b) { b[b.size() - 4] = 0; b[b.size() - 3] = 0; }));
        Save("chunk_past_region.kre", Changed(packed, [](Bytes& b) { b[b.size() - 2] = 0xFF; }));
        // A chunk that inflates to fewer bytes than the header claims for it.
        Save("last_chunk_too_long.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::LastChunkSize, 3); }));
        // And one that inflates to more.
        Save("last_chunk_too_short.kre", Changed(packed, [](Bytes& b) { PutLe32(b, O::LastChunkSize, 1); }));
        // A flipped ciphertext bit in the first chunk.
        Save("damaged_chunk.kre", Changed(packed, [](Bytes& b) { b[HeaderSize + 4] ^= 0x40; }));
        // The last two chunk lengths swapped: each stream is cut in the wrong place.
        Save("swapped_entries.kre", Changed(packed, [](Bytes& b) {
            std::swap(b[b.size() - 4], b[b.size() - 2]);
            std::swap(b[b.size() - 3], b[b.size() - 1]);
        }));

        // Hostile trailers.
        Save("sfx_no_trailer.exe", Image());
        Save("sfx_high_half.exe", Changed(sfx, [](Bytes& b) { b[b.size() - 4] = 1; }));
        Save("sfx_payload_huge.exe", Changed(sfx, [](Bytes& b) { PutLe64(b, b.size() - 16, 0x7FFFFFFFFFFFFFFFull); }));
        Save("sfx_payload_negative.exe", Changed(sfx, [](Bytes& b) { PutLe64(b, b.size() - 16, ~0ull); }));
        Save("sfx_payload_past_start.exe",
             Changed(sfx, [](Bytes& b) { PutLe64(b, b.size() - 16, b.size() - 16 - 296 + 1); }));
        // The payload size 64 too small: the header is looked for inside the data.
        Save("sfx_payload_short.exe", Changed(sfx, [](Bytes& b) { PutLe64(b, b.size() - 16, 1000 - 64); }));
        Save("sfx_table_past_payload.exe",
             Changed(sfxPacked, [&](Bytes& b) { PutLe32(b, Image().size() + O::TableSize, 32766); }));
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
