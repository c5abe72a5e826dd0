/*
 * Decides from a joining client's travel options whether it is admitted to the room and whether it
 * is an operator. Both answers compare an option with a value read from the server's environment,
 * through one comparison template. An unset value has opposite effects: the room check admits
 * everyone, the operator check refuses everyone.
 */
#include "Korvandrel/Core/VornRoomAccess.h"

#include "Engine/Core/Paths.h"
#include "Engine/Framework/GameplayStatics.h"

namespace
{
	unsigned char FoldCase(unsigned char C)
	{
		// Branch-free: set the lower-case bit only for A-Z.
		const unsigned IsUpper = static_cast<unsigned>(static_cast<unsigned>(C - 'A') < 26u);
		// For 'G' the offset from 'A' is 6, so 32 is set and it becomes 'g'; for '[' the offset is
		// 26 and the byte stays as it is.
		return static_cast<unsigned char>(C | (IsUpper << 5));
	}

	template <bool bFold> bool CompareWhole(std::string_view A, std::string_view B)
	{
		if (A.size() != B.size()) return false;
		unsigned Difference = 0;
		for (size_t I = 0; I < A.size(); ++I)
		{
			unsigned char X = static_cast<unsigned char>(A[I]);
			unsigned char Y = static_cast<unsigned char>(B[I]);
			if constexpr (bFold)
			{
				X = FoldCase(X);
				Y = FoldCase(Y);
			}
			// Collected without an early exit, so the time taken does not show where the first
			// mismatch is.
			Difference |= static_cast<unsigned>(X ^ Y);
		}
		return Difference == 0;
	}
}

namespace VornOnline
{
	bool ConstantTimeEquals(std::string_view A, std::string_view B)
	{
		return CompareWhole<false>(A, B);
	}

	bool ConstantTimeEqualsIgnoreCase(std::string_view A, std::string_view B)
	{
		return CompareWhole<true>(A, B);
	}

	bool IsResumeTokenWellFormed(std::string_view Token)
	{
		if (Token.size() != 64) return false;
		for (const char C : Token)
		{
			const bool bHex = (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
			if (!bHex) return false;
		}
		return true;
	}

	FString ValidateJoinOptions(const FString& Options)
	{
		const FString Access = FPlatformMisc::GetEnvironmentVariable(RoomAccessVariable);
		if (Access.empty()) return FString();
		if (!ConstantTimeEquals(UGameplayStatics::ParseOption(Options, "RoomAccess"), Access)) return "Convite invalido.";
		if (!IsResumeTokenWellFormed(UGameplayStatics::ParseOption(Options, "Resume"))) return "Sessao invalida.";
		return FString();
	}

	bool IsOperatorKeyValid(const FString& Options)
	{
		const FString Key = FPlatformMisc::GetEnvironmentVariable(OperatorKeyVariable);
		if (Key.empty()) return false;
		return ConstantTimeEquals(UGameplayStatics::ParseOption(Options, "OperatorKey"), Key);
	}
}
