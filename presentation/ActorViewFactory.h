#pragma once
// The program's views of heroes and monsters, as the battle's view factories make them; and where the
// views find their sprite models and jitter. Main thread only.

namespace Quor {

class Hero;
class Monster;

// Body with star badge, clips with pop-in, drag and drop, star sprite; in that order.
void MakeHeroViews(Hero& hero);
// Body with hit flash, clips with cast effect, smoothing, HUD; in that order.
void MakeMonsterViews(Monster& monster);

}  // namespace Quor
