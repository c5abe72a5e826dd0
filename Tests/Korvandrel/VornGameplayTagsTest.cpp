/*
 * Holds the expected name and comment of each gameplay tag of the module and compares them with
 * what the tag manager has registered. One table feeds both the count test and the check of every
 * entry, while the remaining tests cover how tags match their parents and which names are
 * deliberately not tags. Nothing is registered here: the tags are native objects declared in the
 * included header, and the tests just read the manager.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	// One expected row. The tag is held by reference, so a row points at the native object itself
	// and not at a copy.
	struct FTagCase
	{
		const FNativeGameplayTag& Tag;
		const char* Name;
		const char* Comment;
	};

	// The full list of expected tags. A new tag needs a row here and a higher count in the first
	// test.
	const TArray<FTagCase>& AllTags()
	{
		// A local static is built on the first call, when the tests are already running, and then
		// shared by all of them. The comment texts are compared character by character, so an edit
		// to a tag's comment has to be repeated here.
		static const TArray<FTagCase> Cases = {
		{TAG_Ability_Channeled, "Ability.Channeled", "Habilidade canalizada (interrompivel)"},
		{TAG_Ability_Passive, "Ability.Passive", "Habilidade passiva (sem ativacao)"},
		{TAG_Cooldown_Ability, "Cooldown.Ability", "Pai das recargas de habilidade"},
		{TAG_Cooldown_Ability_D, "Cooldown.Ability.D", "Recarga da habilidade inata D (teleporte de posto)"},
		{TAG_Cooldown_Ability_E, "Cooldown.Ability.E", "Recarga do E"},
		{TAG_Cooldown_Ability_F, "Cooldown.Ability.F", "Recarga entre disparos do lanca-granadas (F)"},
		{TAG_Cooldown_Ability_Q, "Cooldown.Ability.Q", "Recarga do Q"},
		{TAG_Cooldown_Ability_R, "Cooldown.Ability.R", "Recarga do R (ultimate)"},
		{TAG_Cooldown_Ability_W, "Cooldown.Ability.W", "Recarga do W"},
		{TAG_Cooldown_Item, "Cooldown.Item", "Recarga de item ativo"},
		{TAG_Cooldown_Item_1, "Cooldown.Item.1", "Recarga do item no slot Z"},
		{TAG_Cooldown_Item_2, "Cooldown.Item.2", "Recarga do item no slot X"},
		{TAG_Cooldown_Item_3, "Cooldown.Item.3", "Recarga do item no slot C"},
		{TAG_Cooldown_Item_4, "Cooldown.Item.4", "Recarga do item no slot V"},
		{TAG_Cooldown_Item_5, "Cooldown.Item.5", "Recarga do item no slot B"},
		{TAG_Cooldown_Item_6, "Cooldown.Item.6", "Recarga do item no slot N"},
		{TAG_Data_Cooldown, "Data.Cooldown", "SetByCaller: duracao da recarga"},
		{TAG_Data_Damage, "Data.Damage", "SetByCaller: dano"},
		{TAG_Data_Duration, "Data.Duration", "SetByCaller: duracao generica"},
		{TAG_Data_Magnitude, "Data.Magnitude", "SetByCaller: magnitude generica"},
		{TAG_Event_Attack_Landed, "Event.Attack.Landed", "Ataque basico acertou"},
		{TAG_Event_Unit_Died, "Event.Unit.Died", "Unidade morreu"},
		{TAG_Item_Critical, "Item.Critical", "Fuzil de Batalha: 30% de chance de critico de 180%"},
		{TAG_Item_FlyingCourier, "Item.FlyingCourier", "Drone de Carga: drone pessoal mais rapido"},
		{TAG_Item_MudBoots, "Item.MudBoots", "Botas de lama: -50% de lentidao de lama"},
		{TAG_Item_Recharger, "Item.Recharger", "Recarrega a bateria de drones aliados proximos"},
		{TAG_Item_Reflect, "Item.Reflect", "Colete Refletor: devolve 20% do dano fisico"},
		{TAG_Item_SquadArmament, "Item.SquadArmament", "Armamento Pesado: soldados +30% dano e vida"},
		{TAG_Item_SwarmControl, "Item.SwarmControl", "Controle de Enxame: +1 drone de ataque simultaneo"},
		{TAG_Item_TacticalBoots, "Item.TacticalBoots", "Botas Taticas: ignora lama rasa"},
		{TAG_Item_Upgrade, "Item.Upgrade", "Modulo de Upgrade: melhora o ultimate"},
		{TAG_State_ArmorBuff, "State.ArmorBuff", "Bonus de armadura ativo"},
		{TAG_State_AttackSpeedBuff, "State.AttackSpeedBuff", "Bonus de velocidade de ataque ativo"},
		{TAG_State_Burning, "State.Burning", "Municao incendiaria: dano por segundo"},
		{TAG_State_Carrying_Intel, "State.Carrying.Intel", "Carregando a Carga de Inteligencia"},
		{TAG_State_Channeling, "State.Channeling", "Canalizando: nao anda nem ataca; nova ordem interrompe"},
		{TAG_State_DamageBuff, "State.DamageBuff", "Runa de dano dobrado"},
		{TAG_State_Dead, "State.Dead", "Unidade morta, aguardando respawn"},
		{TAG_State_Disarmed, "State.Disarmed", "Desarmada: nao ataca"},
		{TAG_State_Fortified, "State.Fortified", "Estrutura perto do Engenheiro: -15% de dano"},
		{TAG_State_InSmoke, "State.InSmoke", "Dentro de fumaca: invisivel para drones, 20% de evasao"},
		{TAG_State_InTrench, "State.InTrench", "Dentro de trincheira: -35% tiros, -15% corpo a corpo"},
		{TAG_State_Invisible, "State.Invisible", "Camuflada"},
		{TAG_State_Jammed, "State.Jammed", "Drone sob jammer: volta para casa"},
		{TAG_State_MagicImmune, "State.MagicImmune", "Blindagem de EMP (imune a magia)"},
		{TAG_State_Marked, "State.Marked", "Marcada por drone de reconhecimento: +8% de dano recebido"},
		{TAG_State_MoveSpeedBuff, "State.MoveSpeedBuff", "Bonus de velocidade de movimento ativo"},
		{TAG_State_Revealed, "State.Revealed", "Revelado (Gas Marcador): invisibilidade nao esconde"},
		{TAG_State_Rooted, "State.Rooted", "Enraizada: nao anda"},
		{TAG_State_Silenced, "State.Silenced", "Silenciada: nao usa habilidades"},
		{TAG_State_SlowImmune, "State.SlowImmune", "Imune a lentidao"},
		{TAG_State_Slowed, "State.Slowed", "Lentidao ativa"},
		{TAG_State_Steady, "State.Steady", "Ponto Fixo do Atirador: parado, +alcance (critico so sem o tiro certeiro)"},
		{TAG_State_Stunned, "State.Stunned", "Atordoada: nao anda, ataca nem usa habilidades"},
		{TAG_Talent_CastRange, "Talent.CastRange", "Talento: +150 de alcance de habilidade"},
		{TAG_Talent_CooldownReduction, "Talent.CooldownReduction", "Talento: -15% de recarga"},
		{TAG_Talent_EnergyDiscount, "Talent.EnergyDiscount", "Talento: -25% de custo de energia"},
		{TAG_Talent_FastRespawn, "Talent.FastRespawn", "Talento: -30% de tempo de respawn"},
		{TAG_Talent_Vision, "Talent.Vision", "Talento: +300 de visao"},
		};
		return Cases;
	}

	// Looks a tag up by text for names that have no native object. An unregistered name gives an
	// invalid tag, which the last test uses to prove absence.
	FGameplayTag Tag(const char* Name) { return UGameplayTagsManager::Get().FindTag(FName(Name)); }
}

// Counts in both directions: the manager must hold 59 tags from this module and the table must
// have 59 rows. Together with the lookup of every row below, this exposes a tag that was
// registered but not listed.
TEST(VornTags, FiftyNineGameTagsAreRegistered)
{
	int32 GameTags = 0;
	// Parents that exist just because a child was registered are not explicit, so State.Carrying
	// does not add to the count. The module filter leaves out tags that other modules register.
	for (const UGameplayTagsManager::FTagInfo& Info : UGameplayTagsManager::Get().GetExplicitTags())
		if (Info.SourceModule == "Korvandrel") ++GameTags;
	EXPECT_EQ(GameTags, 59);
	EXPECT_EQ(AllTags().size(), 59u);
}

// Designers read the rule of each tag in the engine's tag list: the comment must be exact.
TEST(VornTags, EveryTagHasItsNameAndCommentInTheTagList)
{
	// Kept in a local variable because the iterators found below point into it.
	const TArray<UGameplayTagsManager::FTagInfo> List = UGameplayTagsManager::Get().GetTagList();
	for (const FTagCase& C : AllTags())
	{
		EXPECT_EQ(C.Tag.GetTag().ToString(), C.Name);
		EXPECT_EQ(C.Tag.GetComment(), C.Comment) << C.Name;
		// Searches by name instead of by position, so the order of the manager's list does not
		// matter.
		const auto It = std::find_if(List.begin(), List.end(), [&](const UGameplayTagsManager::FTagInfo& I) { return I.TagName == FName(C.Name); });
		// Fatal, because the lines after it dereference the iterator.
		ASSERT_NE(It, List.end()) << C.Name;
		EXPECT_EQ(It->Comment, C.Comment) << C.Name;
		EXPECT_EQ(It->SourceModule, "Korvandrel") << C.Name;
		EXPECT_TRUE(It->bExplicit) << C.Name;
		// Passing false asks for no error when the name is unknown, so a missing tag shows up as a
		// failed comparison here. The lookup by text must give the same tag as the native object.
		EXPECT_EQ(FGameplayTag::RequestGameplayTag(FName(C.Name), false), C.Tag.GetTag()) << C.Name;
	}
}

// Effects that ask for a whole group of cooldowns depend on this hierarchy, so every slot must
// match its own parent and not the other group.
TEST(VornTags, SlotCooldownsMatchTheirParent)
{
	// Pointers are used because C++ has no arrays of references.
	const FNativeGameplayTag* AbilitySlots[] = {&TAG_Cooldown_Ability_Q, &TAG_Cooldown_Ability_W, &TAG_Cooldown_Ability_E,
		&TAG_Cooldown_Ability_R, &TAG_Cooldown_Ability_D, &TAG_Cooldown_Ability_F};
	for (const FNativeGameplayTag* Slot : AbilitySlots)
	{
		// Matching works from child to parent: Cooldown.Ability.Q matches Cooldown.Ability because
		// the parent is part of its path.
		EXPECT_TRUE(Slot->GetTag().MatchesTag(TAG_Cooldown_Ability)) << Slot->GetTag().ToString();
		EXPECT_FALSE(Slot->GetTag().MatchesTag(TAG_Cooldown_Item)) << Slot->GetTag().ToString();
		// Stricter than the match above, which would also accept a slot nested one level deeper.
		EXPECT_EQ(Slot->GetTag().RequestDirectParent(), TAG_Cooldown_Ability.GetTag());
	}
	const FNativeGameplayTag* ItemSlots[] = {&TAG_Cooldown_Item_1, &TAG_Cooldown_Item_2, &TAG_Cooldown_Item_3,
		&TAG_Cooldown_Item_4, &TAG_Cooldown_Item_5, &TAG_Cooldown_Item_6};
	for (const FNativeGameplayTag* Slot : ItemSlots)
	{
		EXPECT_TRUE(Slot->GetTag().MatchesTag(TAG_Cooldown_Item)) << Slot->GetTag().ToString();
		EXPECT_FALSE(Slot->GetTag().MatchesTag(TAG_Cooldown_Ability)) << Slot->GetTag().ToString();
	}

	// A unit cooling down one item slot answers a query for "any item cooldown" but not for abilities.
	const FGameplayTagContainer Owned{TAG_Cooldown_Item_4};
	// HasTag also counts the parents of the tags held, so slot 4 answers for Cooldown.Item.
	// HasTagExact looks just at the tags that were added, which is why the last check is false.
	EXPECT_TRUE(Owned.HasTag(TAG_Cooldown_Item));
	EXPECT_FALSE(Owned.HasTag(TAG_Cooldown_Ability));
	EXPECT_FALSE(Owned.HasTagExact(TAG_Cooldown_Item));
}

// Uses the one tag in the table whose direct parent has no row of its own, to show that the
// manager creates the missing level.
TEST(VornTags, CarryingIntelIsTwoLevelsUnderState)
{
	const FGameplayTag Carrying = Tag("State.Carrying");
	ASSERT_TRUE(Carrying.IsValid()); // implied by State.Carrying.Intel
	EXPECT_TRUE(TAG_State_Carrying_Intel.GetTag().MatchesTag(Carrying));
	// A match may skip levels: State.Carrying.Intel also matches State, two steps up.
	EXPECT_TRUE(TAG_State_Carrying_Intel.GetTag().MatchesTag(Tag("State")));
	EXPECT_EQ(TAG_State_Carrying_Intel.GetTag().RequestDirectParent(), Carrying);
	// Matching does not work downwards, so the general tag never stands in for the specific one.
	EXPECT_FALSE(Carrying.MatchesTag(TAG_State_Carrying_Intel));

	const FGameplayTagContainer Owned{TAG_State_Carrying_Intel, TAG_State_Slowed};
	EXPECT_TRUE(Owned.HasTag(Carrying));
	EXPECT_FALSE(Owned.HasTag(TAG_State_Stunned));

	// The implied parent carries no comment of its own and belongs to no module.
	const UGameplayTagsManager::FTagInfo* Info = UGameplayTagsManager::Get().FindTagInfo(FName("State.Carrying"));
	// Fatal, because the pointer is read right after it.
	ASSERT_NE(Info, nullptr);
	EXPECT_FALSE(Info->bExplicit);
	EXPECT_TRUE(Info->Comment.empty());
}

// Caller-set magnitudes are keyed by plain names; the Item stat names are not tags.
TEST(VornTags, CallerSetNames)
{
	// The Data names exist both as plain names and as tags, while the Item names listed here are
	// plain names and nothing more.
	const std::pair<FName, const char*> Names[] = {
		{NAME_Data_Cooldown, "Data.Cooldown"}, {NAME_Data_Damage, "Data.Damage"}, {NAME_Data_Duration, "Data.Duration"},
		{NAME_Data_Magnitude, "Data.Magnitude"}, {NAME_Item_Armor, "Item.Armor"}, {NAME_Item_AttackDamage, "Item.AttackDamage"},
		{NAME_Item_AttackRange, "Item.AttackRange"}, {NAME_Item_AttackSpeed, "Item.AttackSpeed"}, {NAME_Item_Energy, "Item.Energy"},
		{NAME_Item_EnergyRegen, "Item.EnergyRegen"}, {NAME_Item_Health, "Item.Health"}, {NAME_Item_HealthRegen, "Item.HealthRegen"},
		{NAME_Item_MoveSpeed, "Item.MoveSpeed"},
	};
	for (const auto& [Name, Text] : Names)
	{
		EXPECT_EQ(Name.GetPlainString(), Text);
		// Compares the names as FName too, since that is the form in which a magnitude is looked
		// up; equal text alone would not prove that the keys match.
		EXPECT_EQ(Name, FName(Text));
	}
	// Other tags under Item do exist, such as Item.Critical, so this shows that the stat names
	// were left out of the registry and not that the whole branch is missing.
	EXPECT_FALSE(Tag("Item.Health").IsValid());
	EXPECT_FALSE(Tag("Item.MoveSpeed").IsValid());
	// The tag and the plain name must stay the same, so a value set under one can be found by the
	// name of the other.
	EXPECT_EQ(TAG_Data_Duration.GetTag().GetTagName(), NAME_Data_Duration);
}
