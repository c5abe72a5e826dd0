/*
 * Configures a practice target with 320 health and no regeneration; zero damage and acquisition
 * range, with auto-attack off, keep it from picking fights.
 */
#include "Korvandrel/Units/VornTrainingDummy.h"

#include "Korvandrel/Orders/VornOrderComponent.h"

VORN_IMPLEMENT_CLASS(AVornTrainingDummy)

AVornTrainingDummy::AVornTrainingDummy()
{
	DisplayName = "Alvo de treino";
	Stats.MaxHealth = 320.f;
	Stats.HealthRegen = 0.f;
	Stats.Armor = 0.f;
	Stats.AttackDamage = 0.f;
	Stats.AttackDamageVariance = 0.f;
	Stats.AcquisitionRange = 0.f;
	Stats.MoveSpeed = 0.f;
	Stats.GoldBounty = 0;
	Stats.XPBounty = 0.f;
	if (UVornOrderComponent* Orders = GetOrderComponent()) Orders->bAutoAttack = false;
}
