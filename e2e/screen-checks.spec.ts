// The screen checks themselves, on tiny pages of their own: a select is flagged while it keeps the
// platform's combo box or has lost its chevron, and passes in the page's own face.
import { expect, test } from '@playwright/test';

import { screenFindings } from './screen-checks';

const chevron = `url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 6'%3E%3Cpath d='M1 1l4 4 4-4' stroke='%23000'/%3E%3C/svg%3E")`;

test('a select is flagged with the platform face or without its chevron, and passes in the page face', async ({ page }) => {
  const facesOf = async (style: string) => {
    await page.setContent(`<style>select { ${style} }</style><select aria-label="folder"><option>tarnwey-web</option></select>`);
    return (await screenFindings(page)).defaultFaces;
  };
  const own = `background-color: #fff; border: 1px solid #888; border-radius: 7px; padding: 4px 28px 4px 8px;`;
  expect(await facesOf('')).toContainEqual(expect.stringContaining("the platform's combo box"));
  // The page's colours on a select that keeps its native appearance: the desktop toolkit still
  // draws its own combo box over them.
  expect(await facesOf(own)).toEqual([expect.stringContaining("the platform's combo box")]);
  expect(await facesOf(`${own} appearance: none;`)).toEqual([expect.stringContaining('no chevron')]);
  expect(await facesOf(`${own} appearance: none; background-image: ${chevron}; background-repeat: no-repeat;`)).toEqual([]);
});

test('text on the edge of a drawn box above or below it is flagged; text kept apart, or inside the box, is not', async ({ page }) => {
  const touchingOf = async (gap: number) => {
    await page.setContent(`
      <style>
        body { font: 14px/1.5 sans-serif; margin: 20px; }
        .strip { display: flex; gap: 4px; padding: 4px; background: #dde; }
        .strip span { padding: 6px; }
        .column { margin-top: ${gap}px; padding-left: 12px; border-left: 1px solid #999; }
        p { margin: 0; }
      </style>
      <div class="strip"><span>Sign-in</span><span>API key</span></div>
      <div class="column"><p>Choose a provider below</p></div>`);
    return (await screenFindings(page)).touching;
  };
  expect(await touchingOf(0)).toEqual([expect.stringMatching(/^p "Choose a provider below" touches div\.strip/)]);
  expect(await touchingOf(12)).toEqual([]);
});

test('a screen is measured at rest, once its animations that end have ended', async ({ page }) => {
  // The badge stands clear of the box above it, but is lifted onto the box's edge while its
  // animation runs.
  await page.setContent(`
    <style>
      body { font: 14px/1.5 sans-serif; margin: 20px; }
      .box { height: 32px; background: #dde; }
      .badge { margin: 10px 0 0; width: max-content; animation: lift 1.5s steps(1, end); }
      @keyframes lift { from { transform: translateY(-10px); } to { transform: none; } }
    </style>
    <div class="box"></div><p class="badge">12</p>`);
  expect((await screenFindings(page)).touching).toEqual([]);
  expect(await page.evaluate(() => document.getAnimations().length)).toBe(0);
});
