#pragma once
// The room access check of a dedicated server that hosts a room of the online service: a joining client
// must present the room's access code ("RoomAccess") and a well-formed resume token ("Resume"). The code
// comes from the server's environment ("VORN_ROOM_ACCESS"); it and the tokens are secrets, so they are
// compared in constant time and never logged.
#include "Engine/Core/CoreTypes.h"

namespace VornOnline
{
	// Name of the environment variable holding the room access code; unset or empty admits everyone.
	inline constexpr const char* RoomAccessVariable = "VORN_ROOM_ACCESS";

	// The refusal text for a joining client's travel options, or empty when admitted: "Convite invalido."
	// for a wrong code (checked first), "Sessao invalida." for a token that is not 64 hexadecimal digits.
	// Reads the environment on every call.
	FString ValidateJoinOptions(const FString& Options);

	// Name of the environment variable holding the key a remote server operator joins with ("OperatorKey");
	// unset or empty means no remote client is an operator.
	inline constexpr const char* OperatorKeyVariable = "VORN_OPERATOR_KEY";

	// True when the server has an operator key and the joining client's travel options carry the same one.
	// Reads the environment on every call; the key is compared in constant time and never logged.
	bool IsOperatorKeyValid(const FString& Options);

	// Whole-length comparisons whose time depends only on the lengths, never on where the texts differ.
	bool ConstantTimeEquals(std::string_view A, std::string_view B);
	// The same with ASCII letters compared without regard to case (resume tokens are hexadecimal).
	bool ConstantTimeEqualsIgnoreCase(std::string_view A, std::string_view B);
	// Exactly 64 characters, each 0-9, a-f or A-F.
	bool IsResumeTokenWellFormed(std::string_view Token);
}
