// The requests of the project views; every dynamic segment is encoded, the file's path as one.
import { apiRequest } from '../../shell/api';
import { apiPath } from '../../shell/api-path';
import type { ProjectChanges, ProjectDiff, DiffArea } from './change-rules';

export interface ProjectFileEntry {
  name: string;
  path: string;
  directory: boolean;
  bytes: number;
}

export interface ProjectFileList {
  entries: ProjectFileEntry[];
  truncated?: boolean;
}

export interface ProjectFile {
  name: string;
  [field: string]: unknown;
}

/** A project file's service path: also the preview's path. */
export const projectFilePath = (projectID: string, path: string) => apiPath('/projects', projectID, 'file', path);

export const readChanges = (projectID: string, timeoutMilliseconds: number, signal: AbortSignal) =>
  apiRequest<ProjectChanges>(apiPath('/projects', projectID, 'changes'), undefined, { timeoutMilliseconds, signal });

export const readDiff = (projectID: string, path: string, area: DiffArea, timeoutMilliseconds: number, signal: AbortSignal) =>
  apiRequest<ProjectDiff>(apiPath('/projects', projectID, 'changes', 'diff'), { path, area }, { timeoutMilliseconds, signal });

export const readProjectFile = (projectID: string, path: string, signal?: AbortSignal) =>
  apiRequest<ProjectFile>(projectFilePath(projectID, path), undefined, signal ? { signal } : {});

export const locateProjectFile = (projectID: string, path: string) =>
  apiRequest<{ path: string }>(`${projectFilePath(projectID, path)}/location`, {});

export function listProjectFiles(projectID: string, folder: string, search: string, signal: AbortSignal) {
  const query = new URLSearchParams({ path: folder, search });
  return apiRequest<ProjectFileList>(`${apiPath('/projects', projectID, 'files')}?${query}`, undefined, { signal });
}
