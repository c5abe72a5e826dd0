// AVornBotController: ending an objective and the objectives' log texts.
#include "Korvandrel/AI/VornBotController.h"

#include "Engine/World/World.h"
#include "Korvandrel/Korvandrel.h"

FString AVornBotController::GetObjectiveDisplayName(EVornBotObjective InObjective)
{
	switch (InObjective)
	{
	case EVornBotObjective::CapturePoint: return "capturar ponto";
	case EVornBotObjective::Rune: return "pegar runa";
	case EVornBotObjective::Hangar: return "Hangar de Drones";
	case EVornBotObjective::IntelSteal: return "roubar a Carga";
	case EVornBotObjective::IntelCarry: return "levar a Carga";
	case EVornBotObjective::IntelReturn: return "devolver a Carga";
	case EVornBotObjective::HuntCarrier: return "cacar o portador";
	default: return "nenhum";
	}
}

void AVornBotController::ClearObjective(const FString& Reason)
{
	if (Objective == EVornBotObjective::None) return;
	const float Time = Now();
	const AActor* Target = ObjectiveTarget.Get();
	VORN_LOG(LogVorn, Log, "Bot %d (%s): fim do objetivo %s em %s depois de %.0f s (%s)", BotIndex, LaneName.ToString().c_str(),
		GetObjectiveDisplayName(Objective).c_str(), Target ? Target->GetName().c_str() : "-", Time - ObjectiveStartTime, Reason.c_str());
	// The intel objectives are looked at again at once: the case moves on quickly.
	const bool bIntel = Objective == EVornBotObjective::IntelSteal || Objective == EVornBotObjective::IntelCarry
		|| Objective == EVornBotObjective::IntelReturn || Objective == EVornBotObjective::HuntCarrier;
	Objective = EVornBotObjective::None;
	ObjectiveTarget.Reset();
	LastOrderType = EVornOrderType::None;
	NextObjectiveCheckTime = Time + (bIntel ? 0.1f : 4.f);
}
