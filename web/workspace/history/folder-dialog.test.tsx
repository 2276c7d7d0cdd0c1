import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';

import { FolderDialog, folderName } from './FolderDialog';

const props = (overrides = {}) => ({
  busy: false,
  owner: true,
  error: '',
  setError: vi.fn(),
  register: vi.fn(async () => 'p-new'),
  chosen: vi.fn(),
  close: vi.fn(),
  ...overrides,
});

describe('the folder dialog', () => {
  it.each([
    ['', 'C:\\P\\X\\', 'X'],
    ['', '/srv/work/site/', 'site'],
    ['  Site  ', '/srv/work/site', 'Site'],
    ['', '\\\\', '工作文件夹'],
  ])('named %j with %j registers as %j', (name, path, expected) => {
    expect(folderName(name, path)).toBe(expected);
  });

  it('offers no browse button in a browser', () => {
    render(<FolderDialog {...props()} desktop={false} />);
    expect(screen.queryByRole('button', { name: /浏览本机文件夹/ })).toBeNull();
  });

  it('keeps the field when the picker is cancelled and names a picker that failed', async () => {
    const pick = vi.fn<() => Promise<string | null>>().mockResolvedValueOnce(null).mockRejectedValueOnce(new Error('no'));
    const given = props();
    render(<FolderDialog {...given} desktop pick={pick} />);
    const field = screen.getByRole('textbox', { name: '文件夹路径' });
    await userEvent.type(field, 'D:\\typed');
    await userEvent.click(screen.getByRole('button', { name: /浏览本机文件夹/ }));
    expect((field as HTMLInputElement).value).toBe('D:\\typed');
    await userEvent.click(screen.getByRole('button', { name: /浏览本机文件夹/ }));
    expect(given.setError).toHaveBeenCalledWith('无法打开目录选择器，请手动填写路径。');
  });

  it('registers a trusted folder under its name and makes it the composer project', async () => {
    const given = props();
    render(<FolderDialog {...given} desktop pick={async () => 'C:\\P\\X\\'} />);
    await userEvent.click(screen.getByRole('button', { name: /浏览本机文件夹/ }));
    await userEvent.click(screen.getByRole('button', { name: '使用此文件夹' }));
    expect(given.register).not.toHaveBeenCalled();
    await userEvent.click(screen.getByRole('checkbox'));
    await userEvent.click(screen.getByRole('button', { name: '使用此文件夹' }));
    expect(given.register).toHaveBeenCalledWith('X', 'C:\\P\\X\\');
    expect(given.chosen).toHaveBeenCalledWith('p-new');
    expect(given.close).toHaveBeenCalled();
  });
});
