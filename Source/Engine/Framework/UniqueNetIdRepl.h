#pragma once
// Who a joining player says he is, as the network layer hands it to the login steps: an opaque text
// (empty for players without one, such as bots and a standalone player).
#include "Engine/Core/CoreTypes.h"

struct FUniqueNetIdRepl
{
	FString Id;

	FUniqueNetIdRepl() = default;
	explicit FUniqueNetIdRepl(FString InId) : Id(std::move(InId)) {}
	bool IsValid() const { return !Id.empty(); }
	const FString& ToString() const { return Id; }
	bool operator==(const FUniqueNetIdRepl& O) const { return Id == O.Id; }
	bool operator!=(const FUniqueNetIdRepl& O) const { return Id != O.Id; }
};
