/*
 * Defines the gameplay tags that C++ code refers to by variable, so that a misspelt tag fails to
 * compile instead of silently matching nothing. The dots in a tag name form a hierarchy: a query
 * for the parent Cooldown.Ability also matches a unit holding Cooldown.Ability.Q, so moving a tag
 * under another parent changes which queries find it. The definitions carry no behaviour. The
 * percentages and bonuses in their descriptions are plain text, and editing one there changes no
 * rule. The code and effects that grant or test a tag give it its meaning.
 */
#include "Korvandrel/VornGameplayTags.h"

// Fills in the module name so that each row needs only its variable, tag name and description; the
// #undef at the end keeps the short name local. Each variable must be unique, as it becomes a
// definition of its own. The tag string is a contract too: status effect rows in the settings name
// their state tag as an FName, which the compiler cannot check, so renaming a tag means finding
// its uses as text as well as its variable. Item slots 1 to 6 follow the keys Z, X, C, V, B and N
// in that order.
#define VORN_GAME_TAG(VarName, TagName, Comment) VORN_DEFINE_GAMEPLAY_TAG_COMMENT("Korvandrel", VarName, TagName, Comment)

// Markers on abilities.
VORN_GAME_TAG(TAG_Ability_Channeled, "Ability.Channeled", "Habilidade canalizada (interrompivel)")
VORN_GAME_TAG(TAG_Ability_Passive, "Ability.Passive", "Habilidade passiva (sem ativacao)")

// Granted by cooldown effects: one per ability key and per item slot; the parents match every slot.
VORN_GAME_TAG(TAG_Cooldown_Ability, "Cooldown.Ability", "Pai das recargas de habilidade")
VORN_GAME_TAG(TAG_Cooldown_Ability_D, "Cooldown.Ability.D", "Recarga da habilidade inata D (teleporte de posto)")
VORN_GAME_TAG(TAG_Cooldown_Ability_E, "Cooldown.Ability.E", "Recarga do E")
VORN_GAME_TAG(TAG_Cooldown_Ability_F, "Cooldown.Ability.F", "Recarga entre disparos do lanca-granadas (F)")
VORN_GAME_TAG(TAG_Cooldown_Ability_Q, "Cooldown.Ability.Q", "Recarga do Q")
VORN_GAME_TAG(TAG_Cooldown_Ability_R, "Cooldown.Ability.R", "Recarga do R (ultimate)")
VORN_GAME_TAG(TAG_Cooldown_Ability_W, "Cooldown.Ability.W", "Recarga do W")
VORN_GAME_TAG(TAG_Cooldown_Item, "Cooldown.Item", "Recarga de item ativo")
VORN_GAME_TAG(TAG_Cooldown_Item_1, "Cooldown.Item.1", "Recarga do item no slot Z")
VORN_GAME_TAG(TAG_Cooldown_Item_2, "Cooldown.Item.2", "Recarga do item no slot X")
VORN_GAME_TAG(TAG_Cooldown_Item_3, "Cooldown.Item.3", "Recarga do item no slot C")
VORN_GAME_TAG(TAG_Cooldown_Item_4, "Cooldown.Item.4", "Recarga do item no slot V")
VORN_GAME_TAG(TAG_Cooldown_Item_5, "Cooldown.Item.5", "Recarga do item no slot B")
VORN_GAME_TAG(TAG_Cooldown_Item_6, "Cooldown.Item.6", "Recarga do item no slot N")

// Keys of caller-set magnitudes of timed effects.
VORN_GAME_TAG(TAG_Data_Cooldown, "Data.Cooldown", "SetByCaller: duracao da recarga")
VORN_GAME_TAG(TAG_Data_Damage, "Data.Damage", "SetByCaller: dano")
VORN_GAME_TAG(TAG_Data_Duration, "Data.Duration", "SetByCaller: duracao generica")
VORN_GAME_TAG(TAG_Data_Magnitude, "Data.Magnitude", "SetByCaller: magnitude generica")

// Gameplay events sent to abilities.
VORN_GAME_TAG(TAG_Event_Attack_Landed, "Event.Attack.Landed", "Ataque basico acertou")
VORN_GAME_TAG(TAG_Event_Unit_Died, "Event.Unit.Died", "Unidade morreu")

// Granted by items whose effect is a rule rather than a number.
VORN_GAME_TAG(TAG_Item_Critical, "Item.Critical", "Fuzil de Batalha: 30% de chance de critico de 180%")
VORN_GAME_TAG(TAG_Item_FlyingCourier, "Item.FlyingCourier", "Drone de Carga: drone pessoal mais rapido")
VORN_GAME_TAG(TAG_Item_MudBoots, "Item.MudBoots", "Botas de lama: -50% de lentidao de lama")
VORN_GAME_TAG(TAG_Item_Recharger, "Item.Recharger", "Recarrega a bateria de drones aliados proximos")
VORN_GAME_TAG(TAG_Item_Reflect, "Item.Reflect", "Colete Refletor: devolve 20% do dano fisico")
VORN_GAME_TAG(TAG_Item_SquadArmament, "Item.SquadArmament", "Armamento Pesado: soldados +30% dano e vida")
VORN_GAME_TAG(TAG_Item_SwarmControl, "Item.SwarmControl", "Controle de Enxame: +1 drone de ataque simultaneo")
VORN_GAME_TAG(TAG_Item_TacticalBoots, "Item.TacticalBoots", "Botas Taticas: ignora lama rasa")
VORN_GAME_TAG(TAG_Item_Upgrade, "Item.Upgrade", "Modulo de Upgrade: melhora o ultimate")

// Unit states.
VORN_GAME_TAG(TAG_State_ArmorBuff, "State.ArmorBuff", "Bonus de armadura ativo")
VORN_GAME_TAG(TAG_State_AttackSpeedBuff, "State.AttackSpeedBuff", "Bonus de velocidade de ataque ativo")
VORN_GAME_TAG(TAG_State_Burning, "State.Burning", "Municao incendiaria: dano por segundo")
VORN_GAME_TAG(TAG_State_Carrying_Intel, "State.Carrying.Intel", "Carregando a Carga de Inteligencia")
VORN_GAME_TAG(TAG_State_Channeling, "State.Channeling", "Canalizando: nao anda nem ataca; nova ordem interrompe")
VORN_GAME_TAG(TAG_State_DamageBuff, "State.DamageBuff", "Runa de dano dobrado")
VORN_GAME_TAG(TAG_State_Dead, "State.Dead", "Unidade morta, aguardando respawn")
VORN_GAME_TAG(TAG_State_Disarmed, "State.Disarmed", "Desarmada: nao ataca")
VORN_GAME_TAG(TAG_State_Fortified, "State.Fortified", "Estrutura perto do Engenheiro: -15% de dano")
VORN_GAME_TAG(TAG_State_InSmoke, "State.InSmoke", "Dentro de fumaca: invisivel para drones, 20% de evasao")
VORN_GAME_TAG(TAG_State_InTrench, "State.InTrench", "Dentro de trincheira: -35% tiros, -15% corpo a corpo")
VORN_GAME_TAG(TAG_State_Invisible, "State.Invisible", "Camuflada")
VORN_GAME_TAG(TAG_State_Jammed, "State.Jammed", "Drone sob jammer: volta para casa")
VORN_GAME_TAG(TAG_State_MagicImmune, "State.MagicImmune", "Blindagem de EMP (imune a magia)")
VORN_GAME_TAG(TAG_State_Marked, "State.Marked", "Marcada por drone de reconhecimento: +8% de dano recebido")
VORN_GAME_TAG(TAG_State_MoveSpeedBuff, "State.MoveSpeedBuff", "Bonus de velocidade de movimento ativo")
VORN_GAME_TAG(TAG_State_Revealed, "State.Revealed", "Revelado (Gas Marcador): invisibilidade nao esconde")
VORN_GAME_TAG(TAG_State_Rooted, "State.Rooted", "Enraizada: nao anda")
VORN_GAME_TAG(TAG_State_Silenced, "State.Silenced", "Silenciada: nao usa habilidades")
VORN_GAME_TAG(TAG_State_SlowImmune, "State.SlowImmune", "Imune a lentidao")
VORN_GAME_TAG(TAG_State_Slowed, "State.Slowed", "Lentidao ativa")
VORN_GAME_TAG(TAG_State_Steady, "State.Steady", "Ponto Fixo do Atirador: parado, +alcance (critico so sem o tiro certeiro)")
VORN_GAME_TAG(TAG_State_Stunned, "State.Stunned", "Atordoada: nao anda, ataca nem usa habilidades")

// Talents a commander has taken.
VORN_GAME_TAG(TAG_Talent_CastRange, "Talent.CastRange", "Talento: +150 de alcance de habilidade")
VORN_GAME_TAG(TAG_Talent_CooldownReduction, "Talent.CooldownReduction", "Talento: -15% de recarga")
VORN_GAME_TAG(TAG_Talent_EnergyDiscount, "Talent.EnergyDiscount", "Talento: -25% de custo de energia")
VORN_GAME_TAG(TAG_Talent_FastRespawn, "Talent.FastRespawn", "Talento: -30% de tempo de respawn")
VORN_GAME_TAG(TAG_Talent_Vision, "Talent.Vision", "Talento: +300 de visao")

#undef VORN_GAME_TAG
