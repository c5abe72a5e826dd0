/*
 * VORN_KEY_LIST is the single source of the keys: it is expanded into the EKeyIndex values, the
 * EKeys constants and the table of names and flags, so a key added to the list appears in all
 * three. FKey stores just the index; comparison and hashing use it alone, and the flag queries go
 * through the table.
 */
#pragma once
// Named keys of the keyboard and mouse. A key is a small index into a fixed table, so the EKeys
// constants are compile-time values usable from any static initialiser; keys built from a name are
// looked up without regard to letter case, and an unknown name gives the invalid key.
#include "Engine/Core/Name.h"

// Bits that combine: MouseX has KF_Mouse | KF_Axis1D, which is 1 | 2 = 3.
enum EKeyFlags : uint8
{
	KF_None = 0,
	KF_Mouse = 1 << 0,    // a mouse button or mouse axis
	KF_Axis1D = 1 << 1,   // carries a value (mouse movement, wheel) instead of up/down
	KF_Modifier = 1 << 2, // Shift, Control or Alt
};

// Name, flags.
#define VORN_KEY_LIST(KEY)                                                                                  \
	KEY(A, KF_None) KEY(B, KF_None) KEY(C, KF_None) KEY(D, KF_None) KEY(E, KF_None) KEY(F, KF_None) KEY(G, KF_None)    \
	KEY(H, KF_None) KEY(I, KF_None) KEY(J, KF_None) KEY(K, KF_None) KEY(L, KF_None) KEY(M, KF_None) KEY(N, KF_None)    \
	KEY(O, KF_None) KEY(P, KF_None) KEY(Q, KF_None) KEY(R, KF_None) KEY(S, KF_None) KEY(T, KF_None) KEY(U, KF_None)    \
	KEY(V, KF_None) KEY(W, KF_None) KEY(X, KF_None) KEY(Y, KF_None) KEY(Z, KF_None)                                \
	KEY(Zero, KF_None) KEY(One, KF_None) KEY(Two, KF_None) KEY(Three, KF_None) KEY(Four, KF_None)                  \
	KEY(Five, KF_None) KEY(Six, KF_None) KEY(Seven, KF_None) KEY(Eight, KF_None) KEY(Nine, KF_None)                \
	KEY(F1, KF_None) KEY(F2, KF_None) KEY(F3, KF_None) KEY(F4, KF_None) KEY(F5, KF_None) KEY(F6, KF_None)            \
	KEY(F7, KF_None) KEY(F8, KF_None) KEY(F9, KF_None) KEY(F10, KF_None) KEY(F11, KF_None) KEY(F12, KF_None)         \
	KEY(Escape, KF_None) KEY(Enter, KF_None) KEY(Tab, KF_None) KEY(SpaceBar, KF_None) KEY(BackSpace, KF_None)      \
	KEY(Delete, KF_None) KEY(Insert, KF_None) KEY(Home, KF_None) KEY(End, KF_None) KEY(PageUp, KF_None)            \
	KEY(PageDown, KF_None) KEY(Up, KF_None) KEY(Down, KF_None) KEY(Left, KF_None) KEY(Right, KF_None)              \
	KEY(CapsLock, KF_None) KEY(Tilde, KF_None) KEY(Hyphen, KF_None) KEY(Equals, KF_None)                         \
	KEY(LeftBracket, KF_None) KEY(RightBracket, KF_None) KEY(Backslash, KF_None) KEY(Semicolon, KF_None)         \
	KEY(Apostrophe, KF_None) KEY(Comma, KF_None) KEY(Period, KF_None) KEY(Slash, KF_None)                        \
	KEY(LeftShift, KF_Modifier) KEY(RightShift, KF_Modifier) KEY(LeftControl, KF_Modifier)                     \
	KEY(RightControl, KF_Modifier) KEY(LeftAlt, KF_Modifier) KEY(RightAlt, KF_Modifier)                        \
	KEY(LeftMouseButton, KF_Mouse) KEY(RightMouseButton, KF_Mouse) KEY(MiddleMouseButton, KF_Mouse)            \
	KEY(ThumbMouseButton, KF_Mouse) KEY(ThumbMouseButton2, KF_Mouse)                                         \
	KEY(MouseScrollUp, KF_Mouse) KEY(MouseScrollDown, KF_Mouse)                                              \
	KEY(MouseWheelAxis, KF_Mouse | KF_Axis1D) KEY(MouseX, KF_Mouse | KF_Axis1D) KEY(MouseY, KF_Mouse | KF_Axis1D)

// Values follow the order of the list, starting with A at 1. Inserting a key in the middle
// renumbers those after it, so an index kept outside the program would then mean another key.
enum EKeyIndex : uint16
{
	KeyIndex_Invalid = 0,
#define VORN_KEY_INDEX(Name, Flags) KeyIndex_##Name,
	VORN_KEY_LIST(VORN_KEY_INDEX)
#undef VORN_KEY_INDEX
	KeyIndex_Count
};

struct FKey
{
	constexpr FKey() = default;
	// The index is not checked here; one at or past KeyIndex_Count makes a key that IsValid
	// rejects.
	explicit constexpr FKey(EKeyIndex InIndex) : Index(InIndex) {}
	// Not explicit, so a plain string can be passed where a key is expected. A null pointer gives
	// the invalid key.
	FKey(const char* Name);
	FKey(std::string_view Name);
	FKey(const FString& Name) : FKey(std::string_view(Name)) {}
	FKey(FName Name);

	bool IsValid() const { return Index != KeyIndex_Invalid && Index < KeyIndex_Count; }
	// "LeftMouseButton"; "None" for the invalid key.
	FName GetFName() const;
	FString ToString() const { return GetFName().ToString(); }
	uint8 GetFlags() const;
	// Both bits are masked and only KF_Mouse may remain. MouseX gives 3 and fails, while
	// MouseScrollUp has no axis bit and counts as a button.
	bool IsMouseButton() const { return (GetFlags() & (KF_Mouse | KF_Axis1D)) == KF_Mouse; }
	bool IsAxis1D() const { return (GetFlags() & KF_Axis1D) != 0; }
	// The invalid key has no flags, so without the IsValid test it would pass as digital.
	bool IsDigital() const { return IsValid() && !IsAxis1D(); }
	bool IsModifierKey() const { return (GetFlags() & KF_Modifier) != 0; }
	constexpr uint16 GetIndex() const { return Index; }

	constexpr bool operator==(const FKey& O) const { return Index == O.Index; }
	constexpr bool operator!=(const FKey& O) const { return Index != O.Index; }
	// Sorts by position in the list, not by name.
	constexpr bool operator<(const FKey& O) const { return Index < O.Index; }

private:
	uint16 Index = KeyIndex_Invalid;
};

// Lets FKey be a key in the standard hashed containers. Equal keys share an index and so a hash,
// and different keys never collide before bucketing.
template <> struct std::hash<FKey>
{
	size_t operator()(const FKey& K) const noexcept { return K.GetIndex(); }
};

struct EKeys
{
	// Equal to a default-constructed FKey.
	static constexpr FKey Invalid{KeyIndex_Invalid};
#define VORN_KEY_CONSTANT(Name, Flags) static constexpr FKey Name{KeyIndex_##Name};
	VORN_KEY_LIST(VORN_KEY_CONSTANT)
#undef VORN_KEY_CONSTANT

	static TArray<FKey> GetAllKeys();
};

// Modifier chords a mapping can require.
enum EModifierKey : uint8
{
	// Bits that combine into a chord: Shift with Control is 1 | 2 = 3. Left and right keys have no
	// separate bits.
	MK_None = 0,
	MK_Shift = 1 << 0,
	MK_Control = 1 << 1,
	MK_Alt = 1 << 2,
};
