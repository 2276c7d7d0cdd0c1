// What the composer's text box says about its completion menus (which menu it controls, which
// option is active), and the ids of their options. The menus themselves load on demand
// (ComposerMenus.tsx), the first time one opens; the text box names their ids from the start.
import type { ComposerMenus as Menus } from './use-composer-menus';

export const MENU_OPTION_ID = {
  device: (id: string) => `node-mention-${id}`,
  file: (index: number) => `file-mention-${index}`,
  knowledge: (id: string) => `knowledge-mention-${id}`,
  slash: (id: string) => `slash-cmd-${id}`,
};

/** The ids the text box names in `aria-controls` and `aria-activedescendant`. */
export function menuAria(menus: Menus): { controls?: string; activeDescendant?: string } {
  if (!menusOpen(menus)) return {};
  const { menu, active } = menus;
  if (menu.kind === 'slash') return { controls: 'slash-command-menu', ...optional(menus.slash[active] && MENU_OPTION_ID.slash(menus.slash[active]!.id)) };
  if (menu.kind === 'knowledge') return { controls: 'knowledge-mention-menu', ...optional(menus.knowledge[active] && MENU_OPTION_ID.knowledge(menus.knowledge[active]!.id)) };
  if (menus.scope === 'devices') return { controls: 'node-mention-menu', ...optional(menus.devices[active] && MENU_OPTION_ID.device(menus.devices[active]!.id)) };
  return { controls: 'node-mention-menu', ...optional(menus.files[active] && MENU_OPTION_ID.file(active)) };
}

function optional(id: string | undefined | false): { activeDescendant?: string } {
  return id ? { activeDescendant: id } : {};
}

/** A menu is open and has something to draw. */
export function menusOpen(menus: Menus): menus is Menus & { menu: NonNullable<Menus['menu']> } {
  return menus.open && menus.menu !== null;
}
