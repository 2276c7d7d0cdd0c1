import { describe, expect, it } from 'vitest';

import { apiPath } from './api-path';

describe('apiPath', () => {
  it.each([
    [apiPath`/tasks/${'3f2a'}/stop`, '/tasks/3f2a/stop'],
    [apiPath`/tasks/${'a/b'}/stop`, '/tasks/a%2Fb/stop'],
    [apiPath`/files/${'x?y=1#z'}`, '/files/x%3Fy%3D1%23z'],
    [apiPath`/files/${'%2e%2e'}`, '/files/%252e%252e'],
    [apiPath`/files/${'名字 1'}`, '/files/%E5%90%8D%E5%AD%97%201'],
    [apiPath`/pages/${7}?limit=${'10&x=1'}`, '/pages/7?limit=10%26x%3D1'],
    [apiPath('/tasks', 'a/b', 'stop'), '/tasks/a%2Fb/stop'],
    [apiPath('/tasks/', 'id'), '/tasks/id'],
  ])('gives %j', (path, expected) => {
    expect(path).toBe(expected);
  });

  it.each(['', '.', '..'])('refuses the segment %j, which would change the route', (segment) => {
    expect(() => apiPath`/tasks/${segment}/stop`).toThrow(TypeError);
    expect(() => apiPath('/tasks', segment)).toThrow(TypeError);
  });

  it('refuses a number that is no number', () => {
    expect(() => apiPath`/pages/${Number.NaN}`).toThrow(TypeError);
  });
});
