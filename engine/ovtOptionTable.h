// The persisted options of the codec settings record, one row each: the member that holds the
// option, its slot in the sealed record, its default and valid range, and the dialog control that
// edits it. Defaults, clamping, copying, sealing and unsealing, and the codec-arguments input walk
// the rows, so adding an option means declaring its member and adding its row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class wxCodecInfo;

// How an option is stored in its 8-byte slot; follows from the member's type.
enum class ovtOptionKind : uint8_t {
    U32,   // 32-bit integer or enumeration: written zero-extended, read from the low 32 bits
    U64,   // 64-bit integer: written whole, read as the low 32 bits sign-extended
    Flag,  // byte: written widened; read as 1 for any non-zero slot (see OVT_OPTION_EXACT)
    Real,  // double: the IEEE 754 bit pattern
};

enum ovtOptionFlags : unsigned {
    OVT_OPTION_RANGED = 1u << 0,  // outside [low, high] (NaN and infinities too) takes the default
    OVT_OPTION_EXACT = 1u << 1,   // a flag that reads as 1 only from a slot holding exactly 1
    OVT_OPTION_KEPT = 1u << 2,    // a reset to the defaults leaves it as it is
};

// Every option value travels between record, slot and other holders as its raw slot value: what
// the sealed record stores for it (integers widened, flags as their byte, reals as bit patterns).
template <typename T>
constexpr ovtOptionKind ovtOptionKindOf()
{
    if constexpr (std::is_floating_point_v<T>)
        return ovtOptionKind::Real;
    else if constexpr (std::is_same_v<T, bool> || sizeof(T) == 1)
        return ovtOptionKind::Flag;
    else if constexpr (sizeof(T) == 8)
        return ovtOptionKind::U64;
    else
        return ovtOptionKind::U32;
}

template <typename T>
uint64_t ovtOptionToRaw(T value)
{
    if constexpr (std::is_floating_point_v<T>) {
        static_assert(sizeof(T) == 8, "real options are doubles");
        uint64_t raw;
        std::memcpy(&raw, &value, sizeof raw);
        return raw;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? 1 : 0;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<uint32_t>(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (sizeof(T) == 8) {
        return static_cast<uint64_t>(value);
    } else {
        // Narrower integers are widened through their unsigned form: a negative 32-bit value is
        // stored zero-extended, as the slot rules say.
        return static_cast<std::make_unsigned_t<T>>(value);
    }
}

template <typename T>
T ovtOptionFromRaw(uint64_t raw)
{
    if constexpr (std::is_floating_point_v<T>) {
        T value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return raw != 0;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<T>(static_cast<std::underlying_type_t<T>>(static_cast<uint32_t>(raw)));
    } else {
        return static_cast<T>(raw);
    }
}

// A member of some record that holds an option, reached through raw values.
template <class Record>
struct ovtOptionMember {
    uint64_t (*get)(const Record&);
    void (*set)(Record&, uint64_t);
};

template <auto Member>
struct ovtOptionAccess;
template <class Record, typename T, T Record::*Member>
struct ovtOptionAccess<Member> {
    using Type = T;
    static uint64_t Get(const Record& record) { return ovtOptionToRaw(record.*Member); }
    static void Set(Record& record, uint64_t raw) { record.*Member = ovtOptionFromRaw<T>(raw); }
    static constexpr ovtOptionMember<Record> binding{&Get, &Set};
};

struct ovtOptionRow {
    unsigned slot;     // byte offset in ovtOptionsSealed
    const char* name;  // the wxCodecInfo member
    ovtOptionKind kind;
    unsigned flags;  // ovtOptionFlags
    double defaultValue;
    double low, high;  // valid range, when OVT_OPTION_RANGED
    int controlId;     // dialog control that edits the option (DialogIds.h); 0 when none does
    int helpId;        // hover-help key of the control's row label; 0 when no control edits it
    ovtOptionMember<wxCodecInfo> member;

    uint64_t DefaultRaw() const;
    bool InRange(uint64_t raw) const;
    // The raw value a slot of this kind reads back as (the slot read rules).
    uint64_t ReadSlot(uint64_t slot) const;
};

// The rows in slot order (the declared order of the record's option members).
struct ovtOptionRows {
    const ovtOptionRow* first;
    std::size_t count;
    const ovtOptionRow* begin() const { return first; }
    const ovtOptionRow* end() const { return first + count; }
};
ovtOptionRows ovtOptions();

// Row look-ups; null when no row matches (an id of 0 never matches).
const ovtOptionRow* ovtOption_ByName(const char* name);
const ovtOptionRow* ovtOption_ByControlId(int controlId);

// Every option at its default; with keepKept, the options marked kept (the host) stay as they are.
void ovtOptions_SetDefaults(wxCodecInfo& info, bool keepKept);
// Every ranged option outside its range takes its default; the others stay as they are.
void ovtOptions_Clamp(wxCodecInfo& info);
// Every option from `from`, nothing else.
void ovtOptions_Copy(wxCodecInfo& to, const wxCodecInfo& from);

// Members of another record that mirror options of the same name: their defaults and their values
// come from the rows, so that record restates no default and copies no option by hand.
template <class Record>
struct ovtOptionMirror {
    const char* name;
    ovtOptionMember<Record> member;
};
// clang-format off
#define OVT_OPTION_MIRROR(Record, member) \
    ovtOptionMirror<Record>{#member, ovtOptionAccess<&Record::member>::binding}
// clang-format on

template <class Record, std::size_t N>
void ovtOptions_SetMirrorDefaults(Record& record, const ovtOptionMirror<Record> (&mirrors)[N])
{
    for (const ovtOptionMirror<Record>& m : mirrors)
        m.member.set(record, ovtOption_ByName(m.name)->DefaultRaw());
}

template <class Record, std::size_t N>
void ovtOptions_CopyToMirror(const wxCodecInfo& info, Record& record,
                             const ovtOptionMirror<Record> (&mirrors)[N])
{
    for (const ovtOptionMirror<Record>& m : mirrors)
        m.member.set(record, ovtOption_ByName(m.name)->member.get(info));
}
