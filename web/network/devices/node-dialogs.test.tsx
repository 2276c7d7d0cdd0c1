import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { makeNode } from '../test-support/nodes';
import { encodeSmallPicture, nodePictureRefusal } from './node-picture';
import { NodeProfileDialog } from './NodeProfileDialog';
import { NodeRemarkDialog } from './NodeRemarkDialog';

describe('profile pictures', () => {
  it.each([
    [{ type: 'image/png', size: 5_242_880 }, false],
    [{ type: 'image/png', size: 5_242_881 }, true],
    [{ type: 'image/gif', size: 10 }, true],
    [{ type: 'image/webp', size: 10 }, false],
  ])('%j refused: %s', (file, refused) => {
    expect(nodePictureRefusal(file) !== null).toBe(refused);
  });

  it('falls back to JPEG when the canvas cannot write WebP, then to the lower quality', () => {
    const encode = vi.fn((type: string, quality: number) =>
      type === 'image/webp' ? 'data:image/png;base64,AAAA' : `data:image/jpeg;base64,${'A'.repeat(quality > 0.5 ? 5_000 : 100)}`,
    );
    expect(encodeSmallPicture({ draw: () => {}, encode })).toBe(`data:image/jpeg;base64,${'A'.repeat(100)}`);
    expect(encode.mock.calls.map(([type, quality]) => `${type}@${quality}`)).toEqual([
      'image/webp@0.75', 'image/jpeg@0.75', 'image/jpeg@0.35', 'image/jpeg@0.35',
    ]);
  });

  it('gives up on a picture too detailed at both qualities', () => {
    expect(() => encodeSmallPicture({ draw: () => {}, encode: () => `data:image/webp;base64,${'A'.repeat(5_000)}` })).toThrow(
      '图片细节过多，请换一张更简单的图片。',
    );
  });
});

describe('NodeProfileDialog', () => {
  it('sends the trimmed name with the chosen icon and closes on success', async () => {
    const save = vi.fn(async () => true);
    const close = vi.fn();
    render(<NodeProfileDialog profile={{ name: 'Desk', icon: 'monitor' }} busy={false} failureMessage="" save={save} close={close} />);
    fireEvent.change(screen.getByLabelText('设备名称'), { target: { value: '  Studio  ' } });
    fireEvent.click(screen.getByRole('button', { name: '火箭' }));
    fireEvent.click(screen.getByRole('button', { name: '保存' }));
    await waitFor(() => expect(close).toHaveBeenCalled());
    expect(save).toHaveBeenCalledWith({ name: 'Studio', icon: 'rocket' });
  });

  it('refuses a GIF before decoding it', async () => {
    render(<NodeProfileDialog profile={{ name: 'Desk', icon: 'monitor' }} busy={false} failureMessage="" save={vi.fn()} close={vi.fn()} />);
    const input = document.querySelector('input[type=file]') as HTMLInputElement;
    fireEvent.change(input, { target: { files: [new File(['GIF89a'], 'a.gif', { type: 'image/gif' })] } });
    expect(await screen.findByText('请选择 5 MB 以内的 PNG、JPEG 或 WebP 图片。')).toBe(screen.getByRole('alert'));
  });
});

describe('NodeRemarkDialog', () => {
  it.each([
    ['', null],
    ['   ', null],
    ['  Design  ', 'Design'],
  ])('saves %j as %j', async (text, sent) => {
    const save = vi.fn(async () => true);
    render(<NodeRemarkDialog node={makeNode({ remark: 'Old' })} busy={false} failureMessage="" save={save} close={vi.fn()} />);
    expect(screen.getByText('当前备注：Old')).toBeTruthy();
    fireEvent.change(screen.getByRole('textbox'), { target: { value: text } });
    fireEvent.click(screen.getByRole('button', { name: '保存' }));
    await waitFor(() => expect(save).toHaveBeenCalledWith(sent));
  });
});
