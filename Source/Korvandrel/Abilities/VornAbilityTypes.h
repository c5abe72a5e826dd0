#pragma once
// Shared ability vocabulary. The caller-set keys below are plain names, not tags: timed effects and the
// cooldown effect receive their durations and magnitudes under the Data names, the item passive effect
// its stat bonuses under the Item names.
#include "Engine/Core/Name.h"

inline const FName NAME_Data_Cooldown{"Data.Cooldown"};
inline const FName NAME_Data_Damage{"Data.Damage"};
inline const FName NAME_Data_Duration{"Data.Duration"};
inline const FName NAME_Data_Magnitude{"Data.Magnitude"};

inline const FName NAME_Item_Armor{"Item.Armor"};
inline const FName NAME_Item_AttackDamage{"Item.AttackDamage"};
inline const FName NAME_Item_AttackRange{"Item.AttackRange"};
inline const FName NAME_Item_AttackSpeed{"Item.AttackSpeed"};
inline const FName NAME_Item_Energy{"Item.Energy"};
inline const FName NAME_Item_EnergyRegen{"Item.EnergyRegen"};
inline const FName NAME_Item_Health{"Item.Health"};
inline const FName NAME_Item_HealthRegen{"Item.HealthRegen"};
inline const FName NAME_Item_MoveSpeed{"Item.MoveSpeed"};
